#pragma once

#include <QStringList>
#include <QUrl>

class QQuickView;

namespace dorvo {

class DesktopSettings;
class Updater;

// What the host program made before handing over: the hidden window with its QML engine, or no
// window at all when the program runs headless.
struct AppHost {
    QQuickView* view = nullptr;
    // The root of the screens; empty: the program's own. Tests hand in others.
    QUrl screens;
};

// The application's entry. Claims the single running copy, starts the controller and, with a
// window, shows the screens, then the window and the tray. Call before the host runs its event
// loop; the work starts once the loop turns. A second copy ends the loop with exit code 0;
// screens that fail to load are logged and end it with exit code 1, the window never shown.
// `arguments` are the process's command line, program name first; the host has checked them.
void appMain(const QStringList& arguments, AppHost host);

// Keeps the updater's schedule as the settings say: running while automatic checks are on, and
// none at all (no check at start either) while they are off.
void followUpdateChecksSetting(DesktopSettings& settings, Updater& updater);

} // namespace dorvo
