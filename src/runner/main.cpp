// The `dorvo` program: makes the application, the engine and the hidden window, registers the
// native services and hands over to the application's entry.

#include "desktop/command_line.h"
#include "desktop/commands.h"
#include "desktop/desktop_settings.h"
#include "desktop/entry.h"
#include "desktop/guarded_application.h"
#include "native_services.h"
#include "platform/platform.h"
#include "platform/shell_entries.h"
#include "ui/renderer_choice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QQuickView>

#include <cstdio>
#include <optional>

namespace {
void quitOnTerminationRequest()
{
    dorvo::platform::onTerminationRequest([] {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
}

int runHeadless(int argc, char* argv[])
{
    dorvo::GuardedApplication<QCoreApplication> app(argc, argv);
    const dorvo::NativeServices services;
    dorvo::appMain(QCoreApplication::arguments(), {});
    return app.exec();
}

int runWindowed(int argc, char* argv[], const dorvo::CommandLine& options)
{
    dorvo::GuardedApplication<QApplication> app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the program ends through the tray's quit
    dorvo::pickQuickRenderer(dorvo::DesktopSettings::storedRenderer(options.dataDir));
    QQuickView window;                              // the window with its QML engine, hidden
    window.setTitle(QStringLiteral("Dorvo"));
    window.setColor(QColor(12, 12, 16));
    window.setIcon(dorvo::NativeServices::programIcon());
    const dorvo::NativeServices services(&window);
    dorvo::appMain(QCoreApplication::arguments(), {&window});
    return app.exec();
}
} // namespace

#ifdef Q_OS_WIN
// The installer's calls: after installing "dorvo --install-shell-entries", before removing
// "dorvo --remove-shell-entries" (the "Send to Phone" entries of Explorer).
std::optional<int> shellEntriesRequest(int argc, char* argv[])
{
    const bool install = argc == 2 && qstrcmp(argv[1], "--install-shell-entries") == 0;
    if (!install && (argc != 2 || qstrcmp(argv[1], "--remove-shell-entries") != 0))
        return std::nullopt;
    try {
        if (install)
            dorvo::platform::installShellEntries();
        else
            dorvo::platform::removeShellEntries();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "dorvo: %s\n", error.what());
        return 1;
    }
}
#endif

int main(int argc, char* argv[])
{
    dorvo::platform::tuneAllocator();
    QCoreApplication::setApplicationName(QStringLiteral("dorvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVO_VERSION));
    // The desktop entry's name: Wayland's app id and X11's window class, so that docks and task
    // bars group the window with its launcher and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.dorvo.Dorvo"));
#ifdef Q_OS_WIN
    if (const auto done = shellEntriesRequest(argc, argv))
        return *done;
#endif
    const auto parsed = dorvo::parseCommandLine(dorvo::argumentsOf(argc, argv));
    if (!parsed.options)
        return parsed.exitCode;
    if (!parsed.options->command.isEmpty())
        return dorvo::runCommand(argc, argv, *parsed.options);
    quitOnTerminationRequest();
    return parsed.options->headless ? runHeadless(argc, argv) : runWindowed(argc, argv, *parsed.options);
}
