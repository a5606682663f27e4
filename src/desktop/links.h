#pragma once

#include <QString>

namespace dorvo {

// Opens a web or store address in the desktop's default handler. True when the system took it;
// a failure is logged ("Dorvo: could not open …") and answers false.
bool openLink(const QString& url);

} // namespace dorvo
