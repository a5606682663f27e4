/*
 * Routes the window's close and quit through the tray when one was made. Otherwise it falls back
 * to closing the window or quitting the application.
 */
#include "window_actions.h"

#include "desktop/desktop_tray.h"

#include <QCoreApplication>
#include <QWindow>

namespace dorvo {

WindowActions::WindowActions(QObject* parent)
    : QObject(parent)
{
    if (DesktopTray::made())
        connect(&DesktopTray::I(), &DesktopTray::trayChanged, this, &WindowActions::trayChanged);
}

bool WindowActions::trayMissing() const
{
    // Without a tray this reports false.
    return DesktopTray::made() && DesktopTray::I().trayMissing();
}

void WindowActions::close(QWindow* window)
{
    if (DesktopTray::made())
        DesktopTray::I().onWindowClose();
    else if (window)
        window->close();
}

void WindowActions::quit()
{
    if (DesktopTray::made())
        DesktopTray::I().quit();
    else
        QCoreApplication::quit();
}

} // namespace dorvo
