/*
 * Starts a PoolHop's job on its pool, then resumes the awaiter on its own thread.
 */
#include "core/base/worker.h"

#include "core/base/thread_loop.h"

#include <utility>

namespace dorvo {

void PoolHop::await_suspend(std::coroutine_handle<> waiting) const
{
    // threadLoop() is evaluated here, on the awaiting thread, not on the worker.
    _pool->start([job = std::exchange(*_job, nullptr), loop = &threadLoop(), waiting] {
        job();
        resumeFrom(*loop, waiting);
    });
}

} // namespace dorvo
