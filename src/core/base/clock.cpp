/*
 * Supplies the current time to the microsecond, either from the system clock or from a function a
 * test installs; installing an empty function restores the system clock.
 */
#include "core/base/clock.h"

namespace dorvo {
namespace {
std::function<Time()>& clockOverride()
{
    static std::function<Time()> clock;
    return clock;
}
} // namespace

Time now()
{
    if (const auto& clock = clockOverride())
        return clock();
    return std::chrono::time_point_cast<Micros>(std::chrono::system_clock::now());
}

void setClockForTesting(std::function<Time()> clock)
{
    clockOverride() = std::move(clock);
}

} // namespace dorvo
