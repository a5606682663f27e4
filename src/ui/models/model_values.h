#pragma once

#include "core/base/clock.h"

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace dorvo {

// A record's time as the views show it.
inline QDateTime dateTimeOf(Time time)
{
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// An optional field: its value, or an undefined value for QML when it has none.
template<typename T>
QVariant optionalValue(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace dorvo
