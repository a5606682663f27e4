#pragma once

#include "core/base/clock.h"

#include <QString>

namespace dorvo {

// "1.50 KB": steps of 1024 up to TB; two decimals below 10, one below 100, none above.
QString formatBytes(double bytes);

// formatBytes of the rate followed by "/s".
QString formatSpeed(double bytesPerSecond);

// "just now", "{m}m ago", "{h}h ago" or "{d}d ago", counted in whole units from `at` to now().
QString formatAgo(Time at);

} // namespace dorvo
