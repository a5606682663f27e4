#include "core/base/wakeup.h"

#include <QMetaObject>

namespace dorvo {
namespace {
// Lives as long as its thread: a resumption posted by a Wakeup that is gone still runs.
QObject& threadLoop()
{
    static thread_local QObject loop;
    return loop;
}
} // namespace

Wakeup::Awaiter Wakeup::next()
{
    if (!_next)
        _next = std::make_shared<Moment>();
    return Awaiter(_next);
}

void Wakeup::notify()
{
    const auto moment = std::exchange(_next, nullptr);
    if (!moment)
        return;
    moment->come = true;
    QMetaObject::invokeMethod(
        &threadLoop(),
        [moment] {
            while (!moment->waiting.empty()) {
                const auto handle = moment->waiting.front();
                moment->waiting.erase(moment->waiting.begin());
                handle.resume();
            }
        },
        Qt::QueuedConnection);
}

} // namespace dorvo
