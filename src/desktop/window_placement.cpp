/*
 * Saves a window's normal geometry and maximised flag as JSON and puts the window back on the
 * screens present at start. Reading turns any error into no placement, and writing swallows
 * errors. placeOnScreens leaves a saved rectangle alone while enough of its title bar is on a
 * screen, and otherwise pulls it onto the screen it overlaps most. WindowPlacementKeeper restores
 * once before the window is shown. After that it saves half a second after the last geometry or
 * state change, and at once when a shown window hides.
 */
#include "window_placement.h"

#include "core/base/json_fields.h"
#include "core/base/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace dorvo {
namespace {
// Width and height of the title-bar piece that must lie on one screen for the window to stay where
// it was saved.
constexpr QSize titleGrip(120, 30);

qint64 areaOf(const QRect& rect)
{
    // Intersections that do not overlap come back empty and score 0; the 64-bit product keeps
    // large areas from overflowing int.
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// Whether a piece of the title bar large enough to take hold of lies on `screen`.
bool grippable(const QRect& window, const QRect& screen)
{
    const auto bar = QRect(window.topLeft(), QSize(window.width(), titleGrip.height())).intersected(screen);
    // Example: an 800-wide window at x 1850 on a screen ending at 1920 leaves a bar piece 70 wide,
    // under 120, so it is not grippable; a window narrower than 120 needs its full width on the
    // screen.
    return bar.width() >= std::min(titleGrip.width(), window.width()) && bar.height() >= titleGrip.height();
}
} // namespace

std::optional<WindowPlacement> readWindowPlacement(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const auto json = Json::parse(file.readAll().toStdString());
        WindowPlacement placement;
        placement.normal = QRect(int(requireInteger(json, "x")), int(requireInteger(json, "y")),
                                 int(requireInteger(json, "width")), int(requireInteger(json, "height")));
        const auto maximized = json.find("maximized");
        // A missing or non-boolean flag reads as not maximised instead of rejecting the file.
        placement.maximized = maximized != json.end() && maximized->is_boolean() && maximized->get<bool>();
        if (placement.normal.isEmpty())
            return std::nullopt;
        return placement;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeWindowPlacement(const QString& path, const WindowPlacement& placement)
{
    const Json json{
        {"x", placement.normal.x()},
        {"y", placement.normal.y()},
        {"width", placement.normal.width()},
        {"height", placement.normal.height()},
        {"maximized", placement.maximized},
    };
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        saveJsonFile(path, json);
    } catch (const std::exception&) {
        // The next change writes the whole placement again.
    }
}

QRect placeOnScreens(const QRect& saved, const QList<QRect>& screens, const QSize& minimum)
{
    if (screens.isEmpty())
        return saved;
    for (const auto& screen : screens) {
        if (grippable(saved, screen))
            return saved;
    }
    const auto best = std::max_element(screens.begin(), screens.end(), [&saved](const QRect& a, const QRect& b) {
        return areaOf(saved.intersected(a)) < areaOf(saved.intersected(b));
    });
    // With no overlap anywhere, the first screen takes the window, which is the primary in
    // restore's list.
    const auto screen = areaOf(saved.intersected(*best)) > 0 ? *best : screens.first();
    const QSize size(std::max(minimum.width(), std::min(saved.width(), screen.width())),
                     std::max(minimum.height(), std::min(saved.height(), screen.height())));
    // Example: a saved 1000×800 window at x 2000 on a screen spanning 0–1920 keeps its size and
    // lands at x 920. std::max keeps clamp's upper bound at or above its lower bound when the
    // minimum size is wider than the screen.
    const int x = std::clamp(saved.x(), screen.left(), std::max(screen.left(), screen.left() + screen.width() - size.width()));
    const int y = std::clamp(saved.y(), screen.top(), std::max(screen.top(), screen.top() + screen.height() - size.height()));
    return {QPoint(x, y), size};
}

WindowPlacementKeeper::WindowPlacementKeeper(QWindow& window, QString path, QObject* parent)
    : QObject(parent)
    , _window(window)
    , _path(std::move(path))
{
    _saveSoon.setSingleShot(true);
    // Bursts of moves and resizes collapse into one write, 500 ms after the last one.
    _saveSoon.setInterval(500);
    connect(&_saveSoon, &QTimer::timeout, this, &WindowPlacementKeeper::save);
}

void WindowPlacementKeeper::restore(const QSize& fallback)
{
    QList<QRect> screens;
    if (auto* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (auto* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    }

    const auto saved = readWindowPlacement(_path);
    if (saved) {
        _placement = {placeOnScreens(saved->normal, screens, _window.minimumSize()), saved->maximized};
        // The normal geometry goes in before the maximised state, so it is the size the window
        // returns to.
        _window.setGeometry(_placement.normal);
        if (_placement.maximized)
            _window.setWindowStates(Qt::WindowMaximized);
    } else {
        _window.resize(fallback);
        if (!screens.isEmpty())
            _window.setPosition(screens.first().center() - QPoint(fallback.width() / 2, fallback.height() / 2));
        _placement = {_window.geometry(), false};
    }

    for (const auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(&_window, signal, &_saveSoon, qOverload<>(&QTimer::start));
    connect(&_window, &QWindow::windowStateChanged, &_saveSoon, qOverload<>(&QTimer::start));
    // Hidden to the tray or on the way out: saved at once, a pending change included.
    connect(&_window, &QWindow::visibleChanged, this, [this](bool visible) {
        // A hide before the window was ever shown writes nothing, leaving the stored file
        // untouched.
        if (visible)
            _shown = true;
        else if (_shown)
            save();
    });
}

void WindowPlacementKeeper::save()
{
    // Stopping the timer keeps a pending change from being written a second time.
    _saveSoon.stop();
    // A window never shown, or minimised, keeps the placement it will come back to. The
    // geometry is read once the window has settled, as a maximised window moves and resizes
    // before or after its state changes.
    const auto states = _window.windowStates();
    if (_shown && !(states & Qt::WindowMinimized)) {
        _placement.maximized = (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
        // While the window is maximised, only the flag changes, so normal keeps the last
        // unmaximised geometry.
        if (!_placement.maximized)
            _placement.normal = _window.geometry();
    }
    writeWindowPlacement(_path, _placement);
}

} // namespace dorvo
