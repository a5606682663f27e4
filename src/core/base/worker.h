#pragma once

#include <QCoro/QCoroTask>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvo {

// Runs `job` on `pool` and resumes the awaiting coroutine from the event loop of its own
// thread once the job has run: one posted event, where awaiting a future built a watcher object
// and posted several. The job must not throw. A coroutine suspended here is never torn down
// from outside (a task only lets go of it), so the handle stays valid until it is resumed.
// Await it as a named local: GCC 12 destroys temporaries of a co_await expression twice.
class PoolHop {
public:
    PoolHop(QThreadPool& pool, std::function<void()> job)
        : _pool(&pool), _job(std::make_shared<std::function<void()>>(std::move(job)))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const;
    void await_resume() const noexcept {}

private:
    QThreadPool* _pool;
    // Shared, as GCC 12 awaits a copy of the awaiter: the job leaves it for the pool either way,
    // and nothing of it stays with the caller.
    std::shared_ptr<std::function<void()>> _job;
};

// Runs blocking work on `pool` and resumes the caller on its own thread with the result. An
// exception thrown by the work reaches the caller as it was thrown. The result is moved to the
// caller, never copied.
template<typename Work, typename Result = std::invoke_result_t<Work>>
    requires(!std::is_void_v<Result>)
QCoro::Task<Result> onWorker(QThreadPool& pool, Work work)
{
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    // The work is held by pointer, as the pool copies the job, and goes with the job: what it
    // holds is freed on the worker.
    PoolHop hop(pool, [outcome, work = std::make_shared<Work>(std::move(work))] {
        try {
            outcome->value.emplace((*work)());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await hop;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

// The same on the global thread pool.
template<typename Work, typename Result = std::invoke_result_t<Work>>
    requires(!std::is_void_v<Result>)
QCoro::Task<Result> onWorker(Work work)
{
    auto running = onWorker(*QThreadPool::globalInstance(), std::move(work));
    co_return co_await running;
}

// Light work at once on the caller's thread; heavy work on the global pool, as onWorker.
template<typename Work, typename Result = std::invoke_result_t<Work>>
    requires(!std::is_void_v<Result>)
QCoro::Task<Result> onWorkerWhen(bool heavy, Work work)
{
    if (!heavy)
        co_return work();
    auto running = onWorker(std::move(work));
    co_return co_await running;
}

} // namespace dorvo
