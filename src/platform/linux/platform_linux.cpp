#include "platform/platform.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStandardPaths>

#include <csignal>
#include <optional>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace dorvo::platform {
namespace {
// Values written by the Windows build carry this mark; they cannot be read here.
constexpr std::string_view protectedMark = "dpapi:";

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

// The screen saver's inhibit cookie, held while transfers run.
struct WakeLock {
    bool wanted = false;
    bool pending = false;
    std::optional<uint> cookie;

    void update()
    {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || pending)
            return;
        if (wanted && !cookie) {
            auto call = screenSaverCall(QStringLiteral("Inhibit"));
            call << QStringLiteral("dorvo") << QStringLiteral("Files are moving");
            pending = true;
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher] {
                const QDBusPendingReply<uint> reply = *watcher;
                pending = false;
                if (!reply.isError())
                    cookie = reply.value();
                watcher->deleteLater();
                update();
            });
        } else if (!wanted && cookie) {
            auto call = screenSaverCall(QStringLiteral("UnInhibit"));
            call << *cookie;
            cookie.reset();
            bus.asyncCall(call);
        }
    }
};
} // namespace

std::string protect(const std::string& secret)
{
    // The files that hold secrets are created readable by their owner only.
    return secret;
}

std::string unprotect(const std::string& stored)
{
    if (stored.starts_with(protectedMark))
        throw std::runtime_error("the value was protected for a Windows user");
    return stored;
}

std::string computerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string appSupportDir()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dorvo"))
        .toStdString();
}

void keepAwake(bool on)
{
    static WakeLock lock;
    lock.wanted = on;
    lock.update();
}

void onTerminationRequest(std::function<void()> handler)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, handler = std::move(handler)] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) == 0)
                handler();
        }
    }).detach();
}

} // namespace dorvo::platform
