// The `dorvo` program: makes the application, the engine and the hidden window, registers the
// native services and hands over to the application's entry.

#include "desktop/command_line.h"
#include "desktop/entry.h"
#include "desktop/guarded_application.h"
#include "native_services.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QQuickView>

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

int runWindowed(int argc, char* argv[])
{
    dorvo::GuardedApplication<QApplication> app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false); // the program ends through the tray's quit
    QQuickView window;                              // the window with its QML engine, hidden
    window.setTitle(QStringLiteral("Dorvo"));
    window.setColor(QColor(12, 12, 16));
    window.setIcon(dorvo::NativeServices::programIcon());
    const dorvo::NativeServices services(&window);
    dorvo::appMain(QCoreApplication::arguments(), {&window});
    return app.exec();
}
} // namespace

int main(int argc, char* argv[])
{
    dorvo::platform::tuneAllocator();
    QCoreApplication::setApplicationName(QStringLiteral("dorvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVO_VERSION));
    const auto parsed = dorvo::parseCommandLine(dorvo::argumentsOf(argc, argv));
    if (!parsed.options)
        return parsed.exitCode;
    quitOnTerminationRequest();
    return parsed.options->headless ? runHeadless(argc, argv) : runWindowed(argc, argv);
}
