#pragma once

#include <QString>

namespace dorvo {

// The program's own version information, as the build recorded it.
struct AppInfo {
    QString version;     // "1.4.0"
    QString buildNumber; // a decimal number as a text
    QString packageName;
};

// The same answer for the whole process. The build knows it, so it is ready at once.
const AppInfo& appInfo();

} // namespace dorvo
