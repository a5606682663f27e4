#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <optional>

class QWindow;

namespace dorvo {

// Where the window was: its normal (not maximised) geometry and whether it was maximised.
struct WindowPlacement {
    QRect normal;
    bool maximized = false;

    bool operator==(const WindowPlacement&) const = default;
};

// window.json beside settings.json: {"x", "y", "width", "height", "maximized"}. None when the
// file is missing, damaged or holds an empty size.
std::optional<WindowPlacement> readWindowPlacement(const QString& path);
// Replaces the file whole; a failure is ignored (the next change writes it again).
void writeWindowPlacement(const QString& path, const WindowPlacement& placement);

// Where a window saved at `saved` goes on the screens there are now (`screens`: their available
// areas, the primary first). It stays where it was while a grip of its title bar (120 × 30
// pixels) lies on a screen; otherwise, after a screen went away or the layout changed, it is
// moved onto the screen it overlaps most (the primary when none) and shrunk to fit there, never
// below `minimum`.
QRect placeOnScreens(const QRect& saved, const QList<QRect>& screens, const QSize& minimum);

// Keeps the window's placement in `path` across runs: `restore` puts the window where it was
// (before it is shown) and from then on every move, resize, maximise and restore is saved, a
// moment after the last one, and at once when the window hides (to the tray, or as the program
// ends).
class WindowPlacementKeeper : public QObject {
    Q_OBJECT

public:
    WindowPlacementKeeper(QWindow& window, QString path, QObject* parent = nullptr);

    // Puts the window where it was, or gives it `fallback` size on its screen the first time.
    void restore(const QSize& fallback);
    // Writes what the window's placement is now.
    void save();

private:
    QWindow& _window;
    QString _path;
    WindowPlacement _placement;
    QTimer _saveSoon;
    bool _shown = false;
};

} // namespace dorvo
