#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvo {

// Runs blocking work on `pool` and resumes the caller on its own thread with the result. An
// exception thrown by the work reaches the caller as it was thrown.
template<typename Work, typename Result = std::invoke_result_t<Work>>
    requires(!std::is_void_v<Result>)
QCoro::Task<Result> onWorker(QThreadPool& pool, Work work)
{
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    // GCC 12 destroys temporaries of a co_await expression twice: every object with a
    // destructor is a named local here, and callers should do the same.
    // The outcome travels behind a shared pointer: awaiting a future copies its result, and a
    // large result (a parsed body, a listing) must not be copied and freed on the caller's thread.
    auto guarded = [work = std::move(work)]() mutable {
        auto out = std::make_shared<Outcome>();
        try {
            out->value.emplace(work());
        } catch (...) {
            out->error = std::current_exception();
        }
        return out;
    };
    auto future = QtConcurrent::run(&pool, std::move(guarded));
    const auto outcome = co_await future;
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
