#pragma once

#include "core/base/clock.h"

#include <QString>

#include <optional>

namespace dorvo {

// Local date and time without zone: "2024-05-01T09:30:00.250", or six fraction digits
// when the microseconds are not a whole number of milliseconds.
QString toIsoLocal(Time time);

// Reads the forms above and the usual variants (space for "T", no fraction, date alone,
// compact digits, a "Z" or numeric offset). None when the text is not a date.
std::optional<Time> parseIso(const QString& text);

// parseIso, or the current time when the text is missing or unreadable.
Time parseIsoOrNow(const std::optional<QString>& text);

} // namespace dorvo
