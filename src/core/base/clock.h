#pragma once

#include <chrono>
#include <functional>

namespace dorvo {

// A point in time with microsecond resolution. Shown and stored as local time.
using Time = std::chrono::sys_time<std::chrono::microseconds>;
using Micros = std::chrono::microseconds;

// The program's one source of "now"; tests replace it to move time without sleeping.
Time now();
void setClockForTesting(std::function<Time()> clock);

} // namespace dorvo
