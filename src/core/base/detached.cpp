/*
 * Wraps the task in a coroutine that awaits it and catches everything, so an exception ends up in
 * the uncaught-error log instead of reaching whoever started it.
 */
#include "core/base/detached.h"

#include "core/base/log.h"

namespace dorvo {
namespace {
QCoro::Task<> guarded(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logUncaught(std::current_exception());
    }
}
} // namespace

void startDetached(QCoro::Task<> task)
{
    guarded(std::move(task));
}

} // namespace dorvo
