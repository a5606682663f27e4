// Desktop notices of files a phone sends while the window is away, through a notification
// service of our own on a private session bus (the test runs under dbus-run-session).

#include "desktop/landing_notices.h"
#include "core/controller/dorvo.h"
#include "core/transfers/send_sources.h"
#include "support/link.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// The notification interface's name and object path, which the fake claims on the test bus.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

// Answers Notify as a notification daemon does and remembers what it was asked to show.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as received: the id it asked to replace (0 for a new notice) and the id that
    // was returned.
    struct Shown {
        uint replaces;
        uint id;
        QString summary;
        QString body;
        QStringList actions;
    };

    // Uses a named connection of its own to the session bus, which the destructor closes by the
    // same name.
    FakeNotificationService() : _bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notices")))
    {
        // A registration failure aborts the run with the bus error, since no later check could
        // pass without the service.
        if (!_bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) || !_bus.registerService(service))
            qFatal("no notification service on the test bus: %s", qPrintable(_bus.lastError().message()));
    }
    ~FakeNotificationService() override
    {
        // The name is released and the connection closed, so the next test's fake can register the
        // service again.
        _bus.unregisterService(service);
        QDBusConnection::disconnectFromBus(QStringLiteral("notices"));
    }

    void invokeAction(uint id)
    {
        // Emits ActionInvoked as a daemon would after a click on the notice with this id, using
        // the "default" action key.
        auto signal = QDBusMessage::createSignal(objectPath, service, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        _bus.send(signal);
    }

    QList<Shown> shown;

public Q_SLOTS:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int)
    {
        // A nonzero replaces keeps that id, so an updated notice stays one notice; otherwise ids
        // count up from _lastId, the first being 41.
        const uint id = replaces ? replaces : ++_lastId;
        shown.append({replaces, id, summary, body, actions});
        return id;
    }

private:
    QDBusConnection _bus;
    uint _lastId = 40;
};

// Writes a small file named name into folder and describes it for sending, with the size the file
// has on disk.
SendSource sourceOf(const QString& folder, const QString& name)
{
    const auto path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("contents of " + name.toUtf8());
    file.close();
    return fileSource(path, name, file.size());
}
} // namespace

class LandingNoticesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every test here needs a session bus; without one the whole class is skipped rather than
        // failed.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus: run this test under dbus-run-session");
    }

    void titles_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << 1 << QStringLiteral("1 file from Pixel");
        QTest::newRow("several") << 12 << QStringLiteral("12 files from Pixel");
    }
    void titles()
    {
        QFETCH(int, count);
        QFETCH(QString, title);
        // noticeFor is checked without any bus: the count picks the singular or plural title with
        // the phone's name, while the body and the action path come from the first file alone.
        LandedFile first{QStringLiteral("a.jpg"), QStringLiteral("/in/a.jpg")};
        QCOMPARE(LandingNotices::noticeFor(count, QStringLiteral("Pixel"), first),
                 (Notice{title, QStringLiteral("a.jpg"), QStringLiteral("/in/a.jpg")}));
    }

    // Three files of one transfer land while the window is away: one notice that grows to "3 files",
    // and its action shows the first file.
    void oneNoticePerTransfer()
    {
        FakeNotificationService daemon;
        auto link = startLink();
        std::unique_ptr<NoticeSink> sink(makeNoticeSink(nullptr));
        // The last argument reports the window as inactive, which is when landed files raise
        // notices.
        LandingNotices notices(*link->pc, *sink, [] { return false; });

        auto sent = link->phone->controller().send(
            link->phone->pc(), {sourceOf(link->files.path(), QStringLiteral("a.txt")),
                                sourceOf(link->files.path(), QStringLiteral("b.txt")),
                                sourceOf(link->files.path(), QStringLiteral("c.txt"))});
        QTRY_COMPARE_WITH_TIMEOUT(sent->state, TransferState::done, 20000);
        // The wait is for the latest Notify to carry the final count; earlier calls may show
        // smaller counts.
        QTRY_VERIFY(!daemon.shown.isEmpty() && daemon.shown.last().summary == QStringLiteral("3 files from Pixel"));

        QSet<uint> ids;
        for (const auto& notice : std::as_const(daemon.shown)) {
            ids.insert(notice.id);
            QCOMPARE(notice.body, QStringLiteral("a.txt"));
            QCOMPARE(notice.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show in folder")}));
        }
        // Every Notify call used the same id, so each later call updated the first notice instead
        // of opening a new one.
        QCOMPARE(ids.size(), 1);
        // Only the first call creates the notice, with replaces 0.
        QCOMPARE(daemon.shown.first().replaces, 0u);

        QSignalSpy activated(sink.get(), &NoticeSink::activated);
        // Clicking the notice must reach the sink as the landed path of the first file, inside the
        // inbox.
        daemon.invokeAction(*ids.begin());
        QTRY_COMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), link->inbox() + QStringLiteral("/a.txt"));

        // A second transfer has a notice of its own.
        auto second = link->phone->controller().send(link->phone->pc(), {sourceOf(link->files.path(), QStringLiteral("d.txt"))});
        QTRY_COMPARE_WITH_TIMEOUT(second->state, TransferState::done, 20000);
        QTRY_COMPARE(daemon.shown.last().summary, QStringLiteral("1 file from Pixel"));
        // The new transfer's notice got a fresh id rather than replacing the first transfer's
        // notice.
        QVERIFY(!ids.contains(daemon.shown.last().id));
    }

    // A transfer stopped by a full disk is told even while the window is active, once, and the
    // notice's action shows where the space is needed.
    void aFullDiskIsTold()
    {
        FakeNotificationService daemon;
        auto link = startLink();
        std::unique_ptr<NoticeSink> sink(makeNoticeSink(nullptr));
        LandingNotices notices(*link->pc, *sink, [] { return true; });
        // A one-file offer is accepted first, so the PC holds an incoming target for file "0" of
        // transfer "t" that it can report as full.
        const Json offer{{"transferId", "t"}, {"files", Json::array({Json{{"id", "0"}, {"name", "a.bin"}, {"size", 9}}})}};
        QVERIFY(settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/offer"), offer)).value);
        const auto target = link->pc->incomingTarget(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"));

        link->pc->incoming().diskFull(target);
        link->pc->incoming().diskFull(target); // the next upload finds it full again
        // Two diskFull reports for the same target must produce a single notice.
        QTRY_COMPARE(daemon.shown.size(), 1);
        QCOMPARE(daemon.shown[0].summary, QStringLiteral("The computer's disk is full"));
        QCOMPARE(daemon.shown[0].body, QStringLiteral("Files from Pixel wait until there is space for them again."));
        QSignalSpy activated(sink.get(), &NoticeSink::activated);
        daemon.invokeAction(daemon.shown[0].id);
        QTRY_COMPARE(activated.size(), 1);
        // For a full disk the action opens the inbox folder itself, not a file.
        QCOMPARE(activated.first().first().toString(), link->inbox());
        // The pause gives a late second notice time to arrive before the count is checked again.
        QTest::qWait(100);
        QCOMPARE(daemon.shown.size(), 1);
    }

    void nothingWhileTheWindowIsActive()
    {
        FakeNotificationService daemon;
        auto link = startLink();
        std::unique_ptr<NoticeSink> sink(makeNoticeSink(nullptr));
        LandingNotices notices(*link->pc, *sink, [] { return true; });

        auto sent = link->phone->controller().send(link->phone->pc(), {sourceOf(link->files.path(), QStringLiteral("a.txt"))});
        QTRY_COMPARE_WITH_TIMEOUT(sent->state, TransferState::done, 20000);
        // Nothing else can be awaited here, so a fixed pause lets any stray notice arrive before
        // the test checks that none did.
        QTest::qWait(200);
        QCOMPARE(daemon.shown.size(), 0);
    }
};

QTEST_GUILESS_MAIN(LandingNoticesTest)
#include "landing_notices_test.moc"
