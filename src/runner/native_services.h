#pragma once

#include <QIcon>

#include <memory>

class QWindow;

namespace dorvo {

// The services the host offers the application for as long as it lives: the video-thumbnail
// channel and, on Windows, the title bar that follows the user's app theme.
class NativeServices {
public:
    explicit NativeServices(QWindow* window = nullptr);
    ~NativeServices();
    NativeServices(const NativeServices&) = delete;
    NativeServices& operator=(const NativeServices&) = delete;

    static QIcon programIcon();

private:
    struct Parts;
    std::unique_ptr<Parts> _parts;
};

} // namespace dorvo
