#pragma once

#include "core/base/dorvo_exception.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>

namespace dorvo::testing {

// What a finished task produced: its value or the error it raised.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The error's text, for failure messages; empty when there was none.
    QByteArray describe() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "unknown error";
        }
    }

    // The error rethrown as E; fails the test (returns none) when there was none or another kind.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

namespace detail {
template<typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>& outcome)
{
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
}
} // namespace detail

// Runs the task to its end on a nested loop (tests only); errors are captured, not thrown,
// because QCoro::waitFor never returns from a task that throws.
template<typename T>
Outcome<T> settle(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    QCoro::waitFor(detail::capture(std::move(task), outcome));
    return outcome;
}

// How a call ended, as one comparable text: "ok", or the status and text of the refusal.
template<typename T>
QString endOf(const Outcome<T>& outcome)
{
    if (!outcome.error)
        return QStringLiteral("ok");
    if (const auto refused = outcome.template errorAs<DorvoException>())
        return QString::number(refused->status().value_or(0)) + QLatin1Char(' ') + refused->message();
    return QStringLiteral("failed: ") + QString::fromUtf8(outcome.describe());
}

} // namespace dorvo::testing
