#include "landing_notices.h"

#include "desktop_tray.h"

#ifdef Q_OS_WIN
#include <QSystemTrayIcon>
#else
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <optional>
#endif

namespace dorvo {
namespace {
#ifdef Q_OS_WIN

// The tray's balloon: one at a time, so a newer notice simply takes the place of the last one.
class TrayNotices : public NoticeSink {
public:
    explicit TrayNotices(QObject* parent) : NoticeSink(parent)
    {
        connect(&DesktopTray::I(), &DesktopTray::messageClicked, this, [this] {
            if (!_lastPath.isEmpty())
                Q_EMIT activated(_lastPath);
        });
    }

    void show(const QString&, const Notice& notice) override
    {
        _lastPath = notice.revealPath;
        DesktopTray::I().showMessage(notice.title, notice.body);
    }

private:
    QString _lastPath;
};

#else

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

// The freedesktop notification service. A notice that grows replaces its earlier self through
// the id the service gave it; an update asked for before that id arrived waits for it, so one
// transfer never shows two notices.
class FreedesktopNotices : public NoticeSink {
    Q_OBJECT

public:
    explicit FreedesktopNotices(QObject* parent) : NoticeSink(parent)
    {
        QDBusConnection::sessionBus().connect(service, objectPath, service, QStringLiteral("ActionInvoked"), this,
                                              SLOT(_onAction(uint, QString)));
    }

    void show(const QString& key, const Notice& notice) override
    {
        Shown& shown = _shown[key];
        if (shown.asking) {
            shown.waiting = notice;
            return;
        }
        _ask(key, notice);
    }

private Q_SLOTS:
    void _onAction(uint id, const QString&)
    {
        for (const Shown& shown : std::as_const(_shown)) {
            if (shown.id == id && !shown.revealPath.isEmpty())
                Q_EMIT activated(shown.revealPath);
        }
    }

private:
    struct Shown {
        uint id = 0;
        QString revealPath;
        bool asking = false;
        std::optional<Notice> waiting;
    };

    void _ask(const QString& key, const Notice& notice)
    {
        Shown& shown = _shown[key];
        shown.asking = true;
        shown.revealPath = notice.revealPath;
        auto call = QDBusMessage::createMethodCall(service, objectPath, service, QStringLiteral("Notify"));
        const QStringList actions = notice.revealPath.isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("default"), QStringLiteral("Show in folder")};
        call << QStringLiteral("Dorvo") << shown.id << QStringLiteral("org.dorvo.Dorvo") << notice.title
             << notice.body << actions << QVariantMap() << -1;
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, watcher] {
            watcher->deleteLater();
            const QDBusPendingReply<uint> reply = *watcher;
            Shown& answered = _shown[key];
            answered.asking = false;
            if (!reply.isError())
                answered.id = reply.value();
            if (auto next = std::exchange(answered.waiting, std::nullopt))
                _ask(key, *next);
        });
    }

    // Bounded by the notices of one session: one entry per incoming transfer shown.
    QHash<QString, Shown> _shown;
};

#endif
} // namespace

NoticeSink* makeNoticeSink(QObject* parent)
{
#ifdef Q_OS_WIN
    return new TrayNotices(parent);
#else
    return new FreedesktopNotices(parent);
#endif
}

} // namespace dorvo

#ifndef Q_OS_WIN
#include "notice_sinks.moc"
#endif
