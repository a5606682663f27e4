#pragma once

namespace dorvo {

// Stores `value` in `field`; true when that changed it, so a setter knows to repaint and notify.
template<typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace dorvo
