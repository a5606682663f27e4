/*
 * Builds the version record once, on first call, from texts the build defines.
 */
#include "app_info.h"

namespace dorvo {

const AppInfo& appInfo()
{
    static const AppInfo info{QStringLiteral(DORVO_VERSION), QStringLiteral(DORVO_BUILD_NUMBER),
                              QStringLiteral("dorvo")};
    return info;
}

} // namespace dorvo
