#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvo {

// The result of work done on a worker: its value, or the error it threw.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

// Starts `work` on `pool`; the future carries its result or its exception back to the loop.
// (Await the future as a named object: temporaries inside a co_await are not safe with GCC 12.)
template<typename Work>
QFuture<Outcome<std::invoke_result_t<Work>>> startOn(QThreadPool* pool, Work work)
{
    using Result = std::invoke_result_t<Work>;
    return QtConcurrent::run(pool, [work = std::move(work)]() -> Outcome<Result> {
        try {
            return {work(), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
}

} // namespace dorvo
