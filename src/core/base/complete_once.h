#pragma once

#include <QFuture>
#include <QPromise>

namespace dorvo {

// Completes a one-shot signal with `value` unless it has completed already; a second
// completion is ignored.
template<typename T>
void completeOnce(QPromise<T>& signal, T value)
{
    if (signal.future().isFinished())
        return;
    signal.addResult(std::move(value));
    signal.finish();
}

inline void completeOnce(QPromise<void>& signal)
{
    if (signal.future().isFinished())
        return;
    signal.finish();
}

} // namespace dorvo
