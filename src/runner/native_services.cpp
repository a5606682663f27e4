/*
 * Sets up native services that last as long as this object. The video thumbnail service is
 * installed on construction and cleared on destruction. On Windows, a native event filter keeps
 * the given window's title bar in step with the user's theme. Parts holds that filter, and the
 * destructor removes it from the application before it is freed.
 */
#include "native_services.h"

#include "core/files/video_thumbnail_service.h"
#include "desktop/assets.h"
#include "platform/platform.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dorvo {
namespace {
// Windows: applies the user's app theme to the title bar at once and whenever it changes.
class TitleBarTheme : public QAbstractNativeEventFilter {
public:
    explicit TitleBarTheme(QWindow* window)
        : _window(window)
    {
        apply();
    }

    // Always returns false, so every message still reaches Qt and any other filter.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
#ifdef Q_OS_WIN
        constexpr UINT colorizationChanged = 0x0320; // WM_DWMCOLORIZATIONCOLORCHANGED
        if (eventType == "windows_generic_MSG" && static_cast<MSG*>(message)->message == colorizationChanged)
            apply();
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    void apply()
    {
        // QPointer turns null when the window is destroyed, so a later theme change does nothing.
        if (_window)
            platform::applyTitleBarTheme(reinterpret_cast<void*>(_window->winId()));
    }

    QPointer<QWindow> _window;
};
} // namespace

struct NativeServices::Parts {
    std::unique_ptr<TitleBarTheme> titleBar;
};

NativeServices::NativeServices(QWindow* window)
    : _parts(std::make_unique<Parts>())
{
    VideoThumbnailService::install(std::make_shared<VideoThumbsChannel>(VideoThumbsChannel::systemGrabber()));
#ifdef Q_OS_WIN
    if (window) {
        _parts->titleBar = std::make_unique<TitleBarTheme>(window);
        QCoreApplication::instance()->installNativeEventFilter(_parts->titleBar.get());
    }
#else
    Q_UNUSED(window);
#endif
}

// The filter is removed from the application before Parts frees it, so Qt never calls a deleted
// filter.
NativeServices::~NativeServices()
{
    if (_parts->titleBar)
        QCoreApplication::instance()->removeNativeEventFilter(_parts->titleBar.get());
    VideoThumbnailService::install(nullptr);
}

QIcon NativeServices::programIcon()
{
    return QIcon(assetPath(QStringLiteral("tray/dorvo.ico")));
}

} // namespace dorvo
