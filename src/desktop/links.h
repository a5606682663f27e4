#pragma once

#include <QLatin1String>
#include <QString>

namespace dorvo {

// The schemes of the addresses the program opens: web pages, and the store app's own links
// (market://details?id=…).
inline constexpr QLatin1String webLinkScheme("https");
inline constexpr QLatin1String storeLinkScheme("market");

// Opens a web or store address in the desktop's default handler. True when the system took it;
// a failure, and any address of another scheme (a local file, a share, a script), is logged
// ("Dorvo: could not open …") and answers false.
bool openLink(const QString& url);

} // namespace dorvo
