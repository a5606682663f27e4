#pragma once

#include "core/records/send_source.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace dorvo {

// The gatherings of files a screen has under way on workers: while any runs, `changed` comes
// every 100 ms so the screen can show how many files were found so far. Lives on the UI thread.
class GatheringWatch : public QObject {
    Q_OBJECT

public:
    explicit GatheringWatch(QObject* parent = nullptr);

    // A new gathering to hand to the walk; watched until `end`.
    std::shared_ptr<Gathering> start();
    void end(const std::shared_ptr<Gathering>& gathering);
    // Asks every gathering under way to stop.
    void stopAll();

    bool any() const { return !_running.empty(); }
    // Files found so far by all of them.
    int found() const;

Q_SIGNALS:
    void changed();

private:
    std::vector<std::shared_ptr<Gathering>> _running;
    QTimer _tick;
};

} // namespace dorvo
