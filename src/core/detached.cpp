/*
 * Runs a task that nobody awaits; any exception it throws is logged rather than escaping.
 */
#include "detached.h"

#include "log.h"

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
