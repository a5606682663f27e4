#pragma once

#include <QIODevice>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace dorvo {

// One file to send: the name the receiver sees, its size when the source was made, and a way
// to read its bytes from the first one, as often as a retry needs.
struct SendSource {
    QString name;
    qint64 size = 0;
    std::function<std::unique_ptr<QIODevice>()> open;
};

// A walk for send sources under way on a worker: how many files it found so far, and the stop
// the user asks for. Read and written from any thread.
struct Gathering {
    std::atomic<qint64> found{0};
    std::atomic<bool> stopped{false};
};

} // namespace dorvo
