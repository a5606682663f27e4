/*
 * One shared settings object; setProView emits changed only when the value actually differs.
 */
#include "view_settings.h"

namespace dorvo {

ViewSettings& ViewSettings::I()
{
    static ViewSettings settings;
    return settings;
}

void ViewSettings::setProView(bool value)
{
    if (_proView == value)
        return;
    _proView = value;
    Q_EMIT changed();
}

} // namespace dorvo
