#include "entry.h"

#include "assets.h"
#include "command_line.h"
#include "command_service.h"
#include "core/base/detached.h"
#include "core/controller/dorvo.h"
#include "core/base/format.h"
#include "core/base/log.h"
#include "desktop/terminal_qr.h"
#include "desktop_settings.h"
#include "desktop_tray.h"
#include "landing_notices.h"
#include "more_apps.h"
#include "platform/platform.h"
#include "single_instance.h"
#include "updater.h"
#include "window_placement.h"
#include "ui/engine_setup.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickView>

#include <cstdio>

namespace dorvo {
namespace {
DesktopTray* tray = nullptr;

// The smallest window the screens are laid out for: two of them side by side fit a 1920-pixel
// wide screen.
constexpr QSize minimumWindowSize(900, 600);

// Sizes the window, or puts it back where it was when the program last ran (`placementFile`).
void prepareWindow(QQuickView& view, const std::optional<QString>& placementFile)
{
    view.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    view.setWindowStates(Qt::WindowNoState); // leaves full screen, maximised and minimised
    view.setMinimumSize(minimumWindowSize);
    constexpr QSize firstSize(1240, 780);
    if (placementFile)
        (new WindowPlacementKeeper(view, *placementFile, &view))->restore(firstSize);
    else
        view.resize(firstSize);
    view.setTitle(QStringLiteral("Dorvo"));
    view.setColor(QColor(12, 12, 16));
}

// Loads the screens into the view; false, with every error logged, when they cannot load.
bool loadScreens(QQuickView& view, const QUrl& root)
{
    prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(root.isEmpty() ? rootViewUrl() : root);
    if (view.status() != QQuickView::Error && view.rootObject())
        return true;
    QStringList problems;
    for (const auto& problem : view.errors())
        problems << problem.toString();
    logLine(QStringLiteral("Dorvo: the screens failed to load: ") + problems.join(QLatin1Char('\n')));
    return false;
}

// Notices of files that land while the person looks elsewhere; "Show in folder" is their action.
void tellOfLandings(QQuickView& view)
{
    auto* sink = makeNoticeSink(&view);
    QObject::connect(sink, &NoticeSink::activated, sink, [](const QString& path) {
        try {
            Dorvo::reveal(path);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Dorvo: could not show the file: ") + QString::fromUtf8(error.what()));
        }
    });
    new LandingNotices(Dorvo::I(), *sink, [&view] { return view.isVisible() && view.isActive(); }, &view);
}

void showScreens(QQuickView& view, const QUrl& root, bool startHidden, const std::optional<QString>& placementFile)
{
    // Made before the screens, which follow whether the desktop has a notification area.
    tray = new DesktopTray(Dorvo::I(),
                           {[] { return DesktopSettings::I().closeToTray(); }, [] { Dorvo::I().openInbox(); }},
                           &view);
    DesktopTray::setInstance(tray);
    tray->setWindow(&view);

    // A window without its screens would be blank and could not even be closed.
    if (!loadScreens(view, root)) {
        QCoreApplication::exit(1);
        return;
    }
    tellOfLandings(view);

    // The scene is built; the window is prepared and shown on the next turn of the loop, then the
    // tray and the updater's schedule start.
    QMetaObject::invokeMethod(
        &view,
        [&view, startHidden, placementFile] {
            prepareWindow(view, placementFile);
            tray->init();
            tray->present(startHidden);
            followUpdateChecksSetting(DesktopSettings::I(), Updater::I());
        },
        Qt::QueuedConnection);
}

// Writes the pairing code as text and as a QR code to standard output.
void printPairingCode(const QString& code)
{
    QString text = QStringLiteral("Pairing code: ") + code + QLatin1Char('\n');
    try {
        text += terminalQr(code);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Dorvo: no QR code: ") + QString::fromUtf8(e.what()));
    }
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Prints the code once the controller is ready and again whenever its token changes (after
// every pairing, or when a fresh code is asked for).
void showPairingCodes(Dorvo& controller)
{
    auto printedToken = std::make_shared<QString>();
    QObject::connect(&controller, &Dorvo::changed, &controller, [&controller, printedToken] {
        if (!controller.ready || controller.pairToken() == *printedToken)
            return;
        *printedToken = controller.pairToken();
        printPairingCode(controller.pairingCode());
    });
}

QString peerName(Dorvo& controller, const QString& peerId)
{
    const auto peer = controller.peers().find(peerId);
    return peer == controller.peers().end() ? peerId : peer->second->name;
}

// One readable line for every offer, landed file and ended transfer.
void logTransfers(Dorvo& controller)
{
    QObject::connect(&controller, &Dorvo::published, &controller, [&controller](const DorvoEventPtr& event) {
        if (std::dynamic_pointer_cast<const TransferStarted>(event) && !controller.transfers().empty()) {
            const auto incoming = std::dynamic_pointer_cast<IncomingTransfer>(controller.transfers().front());
            if (incoming)
                logLine(QStringLiteral("Dorvo: offer of %1 file(s), %2, from %3")
                            .arg(incoming->files.size())
                            .arg(formatBytes(double(incoming->totalBytes())), peerName(controller, incoming->peerId)));
        } else if (const auto landed = std::dynamic_pointer_cast<const FilesLanded>(event)) {
            for (const auto& file : landed->files)
                logLine(QStringLiteral("Dorvo: landed %1 (%2) from %3")
                            .arg(file->path.value_or(file->name), formatBytes(double(file->size)), file->from));
        } else if (const auto finished = std::dynamic_pointer_cast<const TransferFinished>(event)) {
            const auto& transfer = *finished->transfer;
            const bool outgoing = dynamic_cast<const OutgoingTransfer*>(&transfer) != nullptr;
            logLine(QStringLiteral("Dorvo: transfer %1 %2 %3: %4")
                        .arg(transfer.transferId, outgoing ? QStringLiteral("to") : QStringLiteral("from"),
                             peerName(controller, transfer.peerId),
                             transfer.state == TransferState::done ? QStringLiteral("done")
                                                                   : QStringLiteral("failed, ") + transfer.error.value_or(QString())));
        }
    });
}

// Later starts hand this copy their commands (`dorvo send`, …); without a token file nobody can.
void takeCommands(SingleInstance& guard, const QString& dataDir, const std::function<void()>& show)
{
    try {
        serveCommands(guard, dataDir, [] () -> Dorvo& { return Dorvo::I(); }, show);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: commands from the command line are off: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> run(QStringList arguments, AppHost host)
{
    const auto options = parseCommandLine(arguments).options.value_or(CommandLine{});

    // Held for the life of the process: the guard is released only when the process ends.
    static auto* guard = new SingleInstance(options.instancePort);
    const auto show = [] {
        if (tray)
            tray->show();
    };
    // A later start hands over the activation token the desktop gave it. Qt 6.4 reads no token
    // when a window asks to be activated (later Qt versions read XDG_ACTIVATION_TOKEN on Wayland),
    // and hands one to a window only through its private Wayland and X11 interfaces, which this
    // program does not use; the variable is set for those later versions, and the window is
    // raised and asked to be activated as before.
    const auto showFor = [show](const QString& activationToken) {
        if (!activationToken.isEmpty())
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
        show();
    };
    const bool goOn = co_await guard->claim(showFor);
    if (!goOn) {
        QCoreApplication::exit(0);
        co_return;
    }
    if (guard->holdsGuard())
        takeCommands(*guard, options.dataDir, show);

    DesktopSettings::configureInstance(options.dataDir);
    MoreApps::configureInstance(MoreApps::defaultConfig(options.dataDir, assetPath(QStringLiteral("more_apps.json"))));
    auto updates = Updater::defaultConfig();
    if (setupReplacesProgram())
        updates.quit = [] { DesktopTray::I().quit(); };
    Updater::configureInstance(std::move(updates));
    DesktopSettings::I().load();
    const bool startHidden = options.autostart && DesktopSettings::I().startHidden();
    Dorvo::Config config;
    config.dataDir = options.dataDir;
    Dorvo::configureInstance(std::move(config));
    Dorvo::I().sharedRoots = &DesktopSettings::I().sharedRoots();
    if (options.headless) {
        showPairingCodes(Dorvo::I());
        logTransfers(Dorvo::I());
    }
    startDetached(Dorvo::I().start());
    if (host.view)
        showScreens(*host.view, host.screens, startHidden,
                    DesktopSettings::fileIn(options.dataDir, QStringLiteral("window.json")));
}
} // namespace

void appMain(const QStringList& arguments, AppHost host)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [arguments, host] { startDetached(run(arguments, host)); },
        Qt::QueuedConnection);
}

void followUpdateChecksSetting(DesktopSettings& settings, Updater& updater)
{
    const auto follow = [&settings, &updater] {
        if (settings.autoUpdateChecks())
            updater.start();
        else
            updater.stop();
    };
    follow();
    QObject::connect(&settings, &DesktopSettings::changed, &updater, follow);
}

} // namespace dorvo
