#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

// QCoro 0.8's waitFor never returns when the task throws; this one hands the error on.
template<typename T>
T waitForResult(QCoro::Task<T> task)
{
    std::exception_ptr error;
    const auto guarded = [](QCoro::Task<T> inner, std::exception_ptr& failure) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
            co_return std::nullopt;
        }
    };
    auto result = QCoro::waitFor(guarded(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}
