#pragma once

#include "core/base/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace dorvo {

class Dorvo;

// "Dorvo · sending 25%" while transfers run, else the online phones or that it waits for one.
QString trayTooltip(const Dorvo& controller, Time at = now());

// The notification-area icon with its menu and live tooltip, and the two window actions the rest
// of the program uses: bring the window forward, and end the program.
//
// Many desktops have no notification area (stock GNOME, tiling window managers). There a hidden
// window could never come back, so the window is never hidden: the × minimises it (it stays in
// the dock or task bar, and phones can still send), a start in the tray starts minimised, and a
// close that comes from the desktop (its window menu, Alt+F4) quits, as the desktop means it to.
// A notification area can also appear later (a panel or status-notifier host that starts after
// the program): it is looked for every few seconds and the icon is set up once it is there.
class DesktopTray : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<bool()> closeToTray; // closing the window hides it instead of quitting
        std::function<void()> openInbox;
        // Whether the desktop has a notification area now; QSystemTrayIcon's answer when empty.
        std::function<bool()> trayAvailable = {};
    };

    // How often a missing notification area is looked for again, and a present one checked.
    static constexpr std::chrono::milliseconds trayWatch{3000};

    DesktopTray(Dorvo& controller, Actions actions, QObject* parent = nullptr);
    ~DesktopTray() override;

    // The process-wide tray, once the entry has made it.
    static DesktopTray& I();
    static void setInstance(DesktopTray* tray);
    // Whether the entry made the tray (it does only with a window).
    static bool made();

    // The window the tray shows, hides and closes.
    void setWindow(QWindow* window);

    // Intercepts the window's close requests, then sets up the icon, menu and tooltip. Without a
    // tray on this desktop it logs why and watches for one to appear.
    void init();
    // Whether init() found no notification area (and none has appeared since).
    bool trayMissing() const { return _initialised && !_icon; }
    // Shows the window at start: hidden in the tray when asked to and there is one, minimised
    // when asked to and there is none, otherwise shown and focused.
    void present(bool startHidden);

    void show();
    void quit();
    // The window's own × (and, with a tray, any close request): hides to the tray or quits by
    // the setting; without a tray it minimises.
    void onWindowClose();
    void onTrayMenuItemClick(const QString& key);
    // A balloon from the icon; nothing without a tray.
    void showMessage(const QString& title, const QString& body);

    const QString& tooltip() const { return _tooltip; }
    bool quitting() const { return _quitting; }

Q_SIGNALS:
    void messageClicked();
    // The notification area appeared or went away.
    void trayChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _trayAvailable() const;
    void _setUpIcon();
    void _dropIcon();
    // Sets the icon up when a notification area has appeared, drops it when it went.
    void _followTray();
    // The menu's "Open received files"; a failure is told in a balloon from the icon.
    void _openInbox();
    void _refreshTooltip();

    Dorvo& _controller;
    Actions _actions;
    QPointer<QWindow> _window;
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    QTimer _trayWatch;
    QString _tooltip;
    bool _initialised = false;
    bool _quitting = false;
};

} // namespace dorvo
