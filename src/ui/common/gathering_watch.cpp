/*
 * Keeps the shared Gathering records of walks under way, plus a 100 ms timer that emits changed
 * only while any record is running. Walks write into the shared records, and the watch sums their
 * found counts and sets their stopped flags.
 */
#include "gathering_watch.h"

#include <algorithm>
#include <limits>

namespace dorvo {

GatheringWatch::GatheringWatch(QObject* parent) : QObject(parent)
{
    _tick.setInterval(100);
    connect(&_tick, &QTimer::timeout, this, &GatheringWatch::changed);
}

std::shared_ptr<Gathering> GatheringWatch::start()
{
    auto gathering = std::make_shared<Gathering>();
    _running.push_back(gathering);
    _tick.start();
    Q_EMIT changed();
    return gathering;
}

void GatheringWatch::end(const std::shared_ptr<Gathering>& gathering)
{
    // Removes every entry holding this pointer; ending one that was never started removes nothing
    // but still emits changed.
    std::erase(_running, gathering);
    if (_running.empty())
        _tick.stop();
    Q_EMIT changed();
}

void GatheringWatch::stopAll()
{
    for (const auto& gathering : _running)
        gathering->stopped = true;
}

int GatheringWatch::found() const
{
    qint64 found = 0;
    for (const auto& gathering : _running)
        found += gathering->found;
    // The sum is taken in 64 bits and capped at the largest int, so a huge total does not wrap
    // when it is narrowed.
    return int(std::min<qint64>(found, std::numeric_limits<int>::max()));
}

} // namespace dorvo
