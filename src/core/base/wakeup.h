#pragma once

#include <QObject>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace dorvo {

// Lets coroutines wait for "something moved" and resumes them from the event loop of the
// thread they wait on, never from inside whoever reported it. Made by hand: awaiting a future
// per wait built a watcher object and posted several events for every wait, and an awaited
// signal would not do (QCoro 0.8 resumes a signal awaiter once for every emission queued before
// it runs, which touches a finished wait). One thread: next() and notify() on the owner's.
class Wakeup {
    struct Moment {
        std::vector<std::coroutine_handle<>> waiting;
        bool come = false;
    };

public:
    // Await it as a named local: GCC 12 destroys temporaries of a co_await expression twice.
    // A coroutine suspended here is never torn down from outside (a task only lets go of it),
    // so the handles of a moment stay valid until they are resumed.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Moment> moment) : _moment(std::move(moment)) {}

        bool await_ready() const noexcept { return _moment->come; }
        void await_suspend(std::coroutine_handle<> handle) const { _moment->waiting.push_back(handle); }
        void await_resume() const noexcept {}

    private:
        std::shared_ptr<Moment> _moment;
    };

    Wakeup() = default;
    Wakeup(const Wakeup&) = delete;
    Wakeup& operator=(const Wakeup&) = delete;
    // Waits still running go on, from the event loop, as at a notify().
    ~Wakeup() { notify(); }

    // Completes at the next notify(); every wait started before it shares that moment.
    Awaiter next();
    // One posted event resumes every wait of the moment.
    void notify();

private:
    std::shared_ptr<Moment> _next;
};

} // namespace dorvo
