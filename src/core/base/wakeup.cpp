/*
 * next() lazily creates the shared moment; notify() detaches it, marks it come and posts one event
 * that resumes its waiters.
 */
#include "core/base/wakeup.h"

#include "core/base/thread_loop.h"

#include <QMetaObject>

namespace dorvo {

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
    // An Awaiter of this moment awaited from now on finishes at once, since nothing would notify
    // the detached moment again.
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
