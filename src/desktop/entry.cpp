#include "entry.h"

#include "command_line.h"
#include "core/detached.h"
#include "core/dorvo.h"
#include "core/log.h"
#include "desktop_settings.h"
#include "desktop_tray.h"
#include "platform/platform.h"
#include "single_instance.h"
#include "ui/engine_setup.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickView>

namespace dorvo {
namespace {
DesktopTray* tray = nullptr;

void prepareWindow(QQuickView& view)
{
    view.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    view.setWindowStates(Qt::WindowNoState); // leaves full screen, maximised and minimised
    view.resize(1240, 780);
    view.setMinimumSize(QSize(1100, 680));
    view.setTitle(QStringLiteral("Dorvo"));
    view.setColor(QColor(12, 12, 16));
}

void showScreens(QQuickView& view, bool startHidden)
{
    prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(rootViewUrl());
    if (view.status() == QQuickView::Error) {
        QStringList problems;
        for (const auto& problem : view.errors())
            problems << problem.toString();
        logLine(QStringLiteral("Dorvo: the screens failed to load: ") + problems.join(QLatin1Char('\n')));
    }

    tray = new DesktopTray(Dorvo::I(),
                           {[] { return DesktopSettings::I().closeToTray(); }, [] { Dorvo::I().openInbox(); }},
                           &view);
    DesktopTray::setInstance(tray);
    tray->setWindow(&view);

    // The scene is built; the window is prepared and shown on the next turn of the loop.
    QMetaObject::invokeMethod(
        &view,
        [&view, startHidden] {
            prepareWindow(view);
            if (!startHidden) {
                view.show();
                view.requestActivate();
            }
            tray->init();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> run(QStringList arguments, AppHost host)
{
    const auto options = parseCommandLine(arguments).options.value_or(CommandLine{});

    // Held for the life of the process: the guard is released only when the process ends.
    static auto* guard = new SingleInstance(options.instancePort);
    const bool goOn = co_await guard->claim([] {
        if (tray)
            tray->show();
    });
    if (!goOn) {
        QCoreApplication::exit(0);
        co_return;
    }

    DesktopSettings::configureInstance(options.dataDir);
    DesktopSettings::I().load();
    const bool startHidden = options.autostart && DesktopSettings::I().startHidden();
    Dorvo::Config config;
    config.dataDir = options.dataDir;
    Dorvo::configureInstance(std::move(config));
    Dorvo::I().settings = &DesktopSettings::I();
    startDetached(Dorvo::I().start());
    if (host.view)
        showScreens(*host.view, startHidden);
}
} // namespace

void appMain(const QStringList& arguments, AppHost host)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [arguments, host] { startDetached(run(arguments, host)); },
        Qt::QueuedConnection);
}

} // namespace dorvo
