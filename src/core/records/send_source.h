#pragma once

#include <QIODevice>
#include <QString>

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

} // namespace dorvo
