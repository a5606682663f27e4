/*
 * Drives the notification-area icon with its menu and tooltip, and owns how the window is shown,
 * hidden and closed. init() puts a close-event filter on the window given through setWindow, sets
 * the icon up when a tray exists and starts a timer that watches for the tray appearing or going
 * away. The tooltip is recomputed from the controller on each changed signal. Close requests pass
 * through eventFilter to onWindowClose or quit. quit() stops the timer, drops the icon and closes
 * the window before leaving the event loop, and its _quitting flag stops later callbacks from
 * acting.
 */
#include "desktop_tray.h"

#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "assets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>


namespace dorvo {
namespace {
// Null until setInstance is called; the destructor clears it only while it still points at that
// tray.
DesktopTray*& instance()
{
    static DesktopTray* tray = nullptr;
    return tray;
}
} // namespace

QString trayTooltip(const Dorvo& controller, Time at)
{
    const QString prefix = QStringLiteral("Dorvo \u00b7 ");
    const auto active = controller.activeTransfers();
    if (!active.empty()) {
        qint64 total = 0;
        qint64 done = 0;
        bool sending = false;
        for (const auto& transfer : active) {
            total += transfer->totalBytes();
            done += transfer->doneBytes();
            // A single outgoing transfer among several labels the whole tooltip as sending.
            sending = sending || dynamic_cast<const OutgoingTransfer*>(transfer.get());
        }
        // Totals are summed over all active transfers: 30 of 100 bytes plus 20 of 100 gives 50 of
        // 200, so 25%; integer division rounds down, and a zero total shows 0%.
        const qint64 percent = total == 0 ? 0 : done * 100 / total;
        return prefix + (sending ? QStringLiteral("sending ") : QStringLiteral("receiving "))
               + QString::number(percent) + QLatin1Char('%');
    }
    QStringList online;
    // With no transfer running, the peers online at `at` are listed; two online peers named A and
    // B give "Dorvo · A, B online".
    for (const auto& [id, peer] : controller.peers()) {
        if (peer->online(at))
            online << peer->name;
    }
    if (online.isEmpty())
        return prefix + QStringLiteral("waiting for your phone");
    return prefix + online.join(QStringLiteral(", ")) + QStringLiteral(" online");
}

DesktopTray::DesktopTray(Dorvo& controller, Actions actions, QObject* parent)
    : QObject(parent)
    , _controller(controller)
    , _actions(std::move(actions))
{
}

DesktopTray::~DesktopTray()
{
    if (instance() == this)
        instance() = nullptr;
}

DesktopTray& DesktopTray::I()
{
    Q_ASSERT(instance());
    return *instance();
}

bool DesktopTray::made()
{
    return instance() != nullptr;
}

void DesktopTray::setInstance(DesktopTray* tray)
{
    instance() = tray;
}

void DesktopTray::setWindow(QWindow* window)
{
    // The new window gets the filter only in init(), so the window must be set before init() for
    // its close requests to be caught.
    if (_window)
        _window->removeEventFilter(this);
    _window = window;
}

void DesktopTray::init()
{
    if (_window)
        _window->installEventFilter(this);
    // Set before the icon is tried, so trayMissing() is true right away when no tray exists.
    _initialised = true;
    _setUpIcon();
    if (!_icon)
        logLine(QStringLiteral("Dorvo: tray unavailable: this desktop has no notification area"));
    _trayWatch.setInterval(trayWatch);
    connect(&_trayWatch, &QTimer::timeout, this, &DesktopTray::_followTray);
    _trayWatch.start();
    Q_EMIT trayChanged();
}

bool DesktopTray::_trayAvailable() const
{
    return _actions.trayAvailable ? _actions.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void DesktopTray::_setUpIcon()
{
    // Returns early when an icon already exists, which makes repeated calls from _followTray
    // harmless.
    if (_icon || !_trayAvailable())
        return;
    _icon = std::make_unique<QSystemTrayIcon>(QIcon(assetPath(QStringLiteral("tray/dorvo.ico"))));
    _menu = std::make_unique<QMenu>();
    const auto add = [this](const QString& key, const QString& label) {
        connect(_menu->addAction(label), &QAction::triggered, this, [this, key] { onTrayMenuItemClick(key); });
    };
    add(QStringLiteral("show"), QStringLiteral("Open Dorvo"));
    add(QStringLiteral("inbox"), QStringLiteral("Open received files"));
    _menu->addSeparator()->setEnabled(false);
    add(QStringLiteral("quit"), QStringLiteral("Quit Dorvo"));
    _icon->setContextMenu(_menu.get()); // pops up on the right button, the window stays where it is
    // Only a plain click (Trigger) shows the window; the context menu handles the right button.
    connect(_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            show();
    });
    // Clearing the cached text makes _refreshTooltip set the tooltip on the new icon even when the
    // text has not changed since the last icon was dropped.
    _tooltip.clear();
    _refreshTooltip();
    // UniqueConnection keeps a setup repeated after the tray comes back from connecting a second
    // time.
    connect(&_controller, &Dorvo::changed, this, &DesktopTray::_refreshTooltip, Qt::UniqueConnection);
    connect(_icon.get(), &QSystemTrayIcon::messageClicked, this, &DesktopTray::messageClicked);
    _icon->show();
}

void DesktopTray::_dropIcon()
{
    _icon.reset();
    _menu.reset();
}

void DesktopTray::_followTray()
{
    if (_quitting)
        return;
    const bool available = _trayAvailable();
    // Acts only when availability and having an icon disagree.
    if (available == bool(_icon))
        return;
    if (available) {
        _setUpIcon();
        logLine(QStringLiteral("Dorvo: the notification area appeared"));
    } else {
        _dropIcon();
        logLine(QStringLiteral("Dorvo: tray unavailable: the notification area went away"));
        // A window hidden to the tray would be out of reach now.
        if (_window && !_window->isVisible())
            _window->showMinimized();
    }
    Q_EMIT trayChanged();
}

void DesktopTray::_openInbox()
{
    try {
        // Called only when openInbox is set, as onTrayMenuItemClick checks; a DorvoException's
        // message is shown as it is, while other errors are logged and shown as a general failure.
        _actions.openInbox();
    } catch (const DorvoException& refusal) {
        showMessage(QStringLiteral("Dorvo"), refusal.message());
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: could not open the inbox: ") + QString::fromUtf8(error.what()));
        showMessage(QStringLiteral("Dorvo"), QStringLiteral("Could not open the folder"));
    }
}

void DesktopTray::present(bool startHidden)
{
    if (!_window)
        return;
    // When asked to start hidden and a tray exists, nothing happens and the window stays hidden.
    if (!startHidden) {
        _window->show();
        _window->requestActivate();
    } else if (trayMissing()) {
        _window->showMinimized();
    }
}

void DesktopTray::_refreshTooltip()
{
    const auto text = trayTooltip(_controller);
    if (text == _tooltip)
        return;
    _tooltip = text;
    if (_icon)
        _icon->setToolTip(text);
}

void DesktopTray::showMessage(const QString& title, const QString& body)
{
    if (_icon)
        _icon->showMessage(title, body, QSystemTrayIcon::Information);
}

void DesktopTray::show()
{
    if (!_window)
        return;
    // The minimised state is cleared first so that show and raise bring back a restored window.
    if (_window->windowStates() & Qt::WindowMinimized)
        _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
    _window->show();
    _window->raise();
    _window->requestActivate();
}

void DesktopTray::quit()
{
    if (_quitting)
        return;
    _quitting = true;
    // Disconnecting from the controller stops tooltip refreshes once the icon is gone.
    disconnect(&_controller, nullptr, this, nullptr);
    _trayWatch.stop();
    _dropIcon();
    if (_window) {
        _window->removeEventFilter(this);
        _window->hide(); // also when this runs inside the window's own close request
        _window->close();
    }
    QCoreApplication::exit(0);
}

void DesktopTray::onWindowClose()
{
    if (_quitting)
        return;
    // The missing tray is checked before the setting, so closeToTray can never hide a window that
    // could not be brought back.
    if (trayMissing()) {
        if (_window)
            _window->showMinimized();
        return;
    }
    if (_actions.closeToTray && _actions.closeToTray()) {
        if (_window)
            _window->hide();
        return;
    }
    quit();
}

void DesktopTray::onTrayMenuItemClick(const QString& key)
{
    if (key == QLatin1String("show"))
        show();
    else if (key == QLatin1String("inbox") && _actions.openInbox)
        _openInbox();
    else if (key == QLatin1String("quit"))
        quit();
}

bool DesktopTray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _window && event->type() == QEvent::Close) {
        // Every close is refused here; quit() removes this filter before it calls close(), so that
        // close goes through.
        event->ignore();
        // Without a notification area the desktop's own close is the way out it offers.
        if (trayMissing())
            quit();
        else
            onWindowClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace dorvo
