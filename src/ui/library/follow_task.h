#pragma once

#include "core/base/detached.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <optional>

namespace dorvo {

// Lets a screen object wait for a task without outliving it: when the task ends and `owner`
// still exists, `onValue` gets its value (nothing for a Task<>) or `onError` its failure. When
// the owner is gone by then, the outcome is dropped.
template<typename T, typename OnValue, typename OnError>
void follow(QObject* owner, QCoro::Task<T> task, OnValue onValue, OnError onError)
{
    startDetached([](QPointer<QObject> watched, QCoro::Task<T> work, OnValue done, OnError failed) -> QCoro::Task<> {
        std::exception_ptr error;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(work);
            } catch (...) {
                error = std::current_exception();
            }
            if (!watched)
                co_return;
            if (error)
                failed(error);
            else
                done();
        } else {
            std::optional<T> value;
            try {
                value = co_await std::move(work);
            } catch (...) {
                error = std::current_exception();
            }
            if (!watched)
                co_return;
            if (error)
                failed(error);
            else
                done(std::move(*value));
        }
    }(owner, std::move(task), std::move(onValue), std::move(onError)));
}

} // namespace dorvo
