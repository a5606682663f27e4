#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace dorvo {

// Gathers the changes of a short while into one save: `schedule` after every change, and the
// save runs once the delay has passed since the first change not yet saved. A pending save
// still runs when the application is about to quit and when this object goes away, so a change
// is never lost by coalescing. Main thread only.
class DeferredSave : public QObject {
public:
    DeferredSave(std::chrono::milliseconds delay, std::function<void()> save, QObject* parent = nullptr)
        : QObject(parent), _save(std::move(save))
    {
        _timer.setSingleShot(true);
        _timer.setInterval(delay);
        connect(&_timer, &QTimer::timeout, this, [this] { flush(); });
        if (const auto* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
    }
    ~DeferredSave() override { flush(); }
    DeferredSave(const DeferredSave&) = delete;
    DeferredSave& operator=(const DeferredSave&) = delete;

    void schedule()
    {
        _pending = true;
        if (!_timer.isActive())
            _timer.start();
    }

    // Saves now if a save is pending.
    void flush()
    {
        _timer.stop();
        if (std::exchange(_pending, false))
            _save();
    }

    bool pending() const { return _pending; }

private:
    std::function<void()> _save;
    QTimer _timer;
    bool _pending = false;
};

} // namespace dorvo
