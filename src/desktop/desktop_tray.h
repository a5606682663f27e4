#pragma once

#include "core/base/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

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
class DesktopTray : public QObject {
    Q_OBJECT

public:
    struct Actions {
        std::function<bool()> closeToTray; // closing the window hides it instead of quitting
        std::function<void()> openInbox;
    };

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
    // tray on this desktop it logs why and the window behaves the same.
    void init();

    void show();
    void quit();
    void onWindowClose();
    void onTrayMenuItemClick(const QString& key);
    // A balloon from the icon; nothing without a tray.
    void showMessage(const QString& title, const QString& body);

    const QString& tooltip() const { return _tooltip; }
    bool quitting() const { return _quitting; }

Q_SIGNALS:
    void messageClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _refreshTooltip();

    Dorvo& _controller;
    Actions _actions;
    QPointer<QWindow> _window;
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
    QString _tooltip;
    bool _quitting = false;
};

} // namespace dorvo
