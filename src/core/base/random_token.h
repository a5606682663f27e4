#pragma once

#include <QString>

namespace dorvo {

// n bytes from a cryptographically secure source as URL-safe Base64 without padding.
QString randomToken(int n);

} // namespace dorvo
