#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>
#include <utility>

namespace dorvo {

// Lets coroutines wait for "something moved" and resumes them from the event loop, never from
// inside whoever reported it. A promise per wait rather than an awaited signal: QCoro 0.8
// resumes a signal awaiter once for every emission queued before it runs, which touches a
// finished wait.
class Wakeup {
public:
    // Completes at the next notify(); every wait started before it shares that moment.
    QFuture<void> next()
    {
        if (!_promise) {
            _promise = std::make_shared<QPromise<void>>();
            _promise->start();
        }
        return _promise->future();
    }

    void notify()
    {
        if (const auto promise = std::exchange(_promise, nullptr))
            promise->finish();
    }

private:
    std::shared_ptr<QPromise<void>> _promise;
};

} // namespace dorvo
