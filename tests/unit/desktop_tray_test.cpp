/*
 * Tests for the tray: the trayTooltip text built from a Dorvo controller's peers and transfers,
 * and DesktopTray's handling of window close, a hidden start, a notification area that comes and
 * goes, and its menu. Helpers build one-file outgoing or incoming transfers with a chosen size,
 * bytes done and state. They also add peers seen now or a minute ago and replace the controller's
 * transfer list. Each DesktopTray test passes three callbacks: the close-to-tray setting, an inbox
 * action, and whether a notification area exists. It then attaches a QWindow with setWindow and
 * calls init before driving it.
 */
#include "core/controller/dorvo.h"
#include "desktop/desktop_tray.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QTest>

using namespace dorvo;
using namespace std::chrono_literals;

namespace {
// One file, a.bin, of size bytes with done bytes already sent; the state defaults to sending, the
// state the tooltip counts as running.
std::shared_ptr<Transfer> outgoing(qint64 size, qint64 done, TransferState state = TransferState::sending)
{
    auto transfer = std::make_shared<OutgoingTransfer>(
        QStringLiteral("out"), QStringLiteral("p"), std::vector<SendSource>{{QStringLiteral("a.bin"), size, {}}},
        std::nullopt);
    transfer->files[0].bytes = done;
    transfer->state = state;
    return transfer;
}

// The incoming counterpart, built from one TransferFile with done bytes received.
std::shared_ptr<Transfer> incoming(qint64 size, qint64 done, TransferState state = TransferState::sending)
{
    TransferFile file;
    file.id = QStringLiteral("0");
    file.name = QStringLiteral("b.bin");
    file.size = size;
    file.bytes = done;
    auto transfer = std::make_shared<IncomingTransfer>(QStringLiteral("in"), QStringLiteral("p"),
                                                       std::vector<TransferFile>{file}, std::nullopt);
    transfer->state = state;
    return transfer;
}

// Keeps the controller's data and inbox inside the test's temporary folder.
Dorvo::Config configIn(const QString& folder)
{
    Dorvo::Config config;
    config.dataDir = folder;
    config.inboxDir = folder + QStringLiteral("/inbox");
    return config;
}

// The peer id is the lowercased name, which is the key the idle test later removes by. Online
// peers were seen now and offline ones 60 seconds ago, too long ago to count as online in the
// tooltip.
void addPeer(Dorvo& controller, const QString& name, bool online)
{
    auto peer = std::make_shared<Peer>();
    peer->id = name.toLower();
    peer->name = name;
    if (online)
        peer->lastSeen = now();
    else
        peer->lastSeen = now() - 60s;
    controller.peerBook().put(peer);
}

// Clears first, so each step of a test sees only its own transfers.
void setTransfers(Dorvo& controller, const std::vector<std::shared_ptr<Transfer>>& transfers)
{
    controller.transferList().clear();
    for (const auto& transfer : transfers)
        controller.transferList().append(transfer);
}
} // namespace

class DesktopTrayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The percentage is taken over all running transfers together. For example, 50 of 100 sent
    // plus 0 of 100 received is 50 of 200, which is 25%; with the outgoing transfer among them,
    // the word is sending.
    void whileTransfersRun()
    {
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        addPeer(controller, QStringLiteral("A"), true);
        setTransfers(controller, {outgoing(100, 50), incoming(100, 0)});
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 sending 25%"));

        setTransfers(controller, {incoming(300, 100), incoming(100, 0)});
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 receiving 25%"));

        // Finished transfers do not count; empty ones are at 0 %.
        setTransfers(controller, {outgoing(100, 100, TransferState::done), incoming(0, 0)});
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 receiving 0%"));

        // The percentage is cut, not rounded.
        setTransfers(controller, {outgoing(3, 2)});
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 sending 66%"));
    }

    // With nothing running, the tooltip names the online peers, A and B. Gone, seen 60 s ago, is
    // left out, and a failed transfer does not count as running. Removing both online peers brings
    // back the waiting text even though Gone is still in the book.
    void whenIdle()
    {
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 waiting for your phone"));

        addPeer(controller, QStringLiteral("A"), true);
        addPeer(controller, QStringLiteral("Gone"), false);
        addPeer(controller, QStringLiteral("B"), true);
        setTransfers(controller, {outgoing(10, 10, TransferState::failed)});
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 A, B online"));

        controller.peerBook().remove(controller.peers().at(QStringLiteral("a")), false);
        controller.peerBook().remove(controller.peers().at(QStringLiteral("b")), false);
        QCOMPARE(trayTooltip(controller), QStringLiteral("Dorvo \u00b7 waiting for your phone"));
    }

    // With a notification area the close request hides to it or quits by the setting. Without
    // one the window's own × minimises (the window stays in the dock or task bar) whatever the
    // setting, and a close that comes from the desktop (its window menu, Alt+F4) quits.
    void closingHidesMinimisesOrQuits_data()
    {
        // Columns: whether a tray exists, the close-to-tray setting, whether the close comes from
        // the desktop rather than the window's own ×, and the outcome (hidden, quit or minimised).
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("fromDesktop");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("tray, close to tray, ×") << true << true << false << QStringLiteral("hidden");
        QTest::newRow("tray, close to tray, desktop close") << true << true << true << QStringLiteral("hidden");
        QTest::newRow("tray, close quits, ×") << true << false << false << QStringLiteral("quit");
        QTest::newRow("tray, close quits, desktop close") << true << false << true << QStringLiteral("quit");
        QTest::newRow("no tray, close to tray, ×") << false << true << false << QStringLiteral("minimised");
        QTest::newRow("no tray, close quits, ×") << false << false << false << QStringLiteral("minimised");
        QTest::newRow("no tray, desktop close") << false << true << true << QStringLiteral("quit");
    }

    void closingHidesMinimisesOrQuits()
    {
        QFETCH(bool, tray);
        QFETCH(bool, closeToTray);
        QFETCH(bool, fromDesktop);
        QFETCH(QString, outcome);
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        // The callbacks capture this row's values; the inbox action is not needed here.
        DesktopTray desktopTray(controller, {[closeToTray] { return closeToTray; }, nullptr, [tray] { return tray; }});
        QWindow window;
        desktopTray.setWindow(&window);
        desktopTray.init();
        QCOMPARE(desktopTray.trayMissing(), !tray);
        window.show();
        // Waits for exposure so the later visibility and window-state checks apply to a window
        // that was really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // QWindow::close stands for a close from the desktop, and onWindowClose stands for the
        // window's own ×.
        if (fromDesktop)
            window.close();
        else
            desktopTray.onWindowClose();
        // The outcomes exclude each other. Hidden leaves the window neither visible nor minimised,
        // and minimised leaves it both visible and minimised.
        QCOMPARE(desktopTray.quitting(), outcome == QLatin1String("quit"));
        QCOMPARE(window.isVisible(), outcome == QLatin1String("minimised"));
        QCOMPARE(bool(window.windowStates() & Qt::WindowMinimized), outcome == QLatin1String("minimised"));

        if (outcome != QLatin1String("quit")) {
            desktopTray.show(); // what the tray icon's click and a second launch do
            QVERIFY(window.isVisible());
            QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        }
    }

    // A start in the tray stays hidden only where there is a tray to come back from.
    void startingHidden_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void startingHidden()
    {
        QFETCH(bool, tray);
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        DesktopTray desktopTray(controller, {[] { return true; }, nullptr, [tray] { return tray; }});
        QWindow window;
        desktopTray.setWindow(&window);
        desktopTray.init();
        // A hidden start is asked for; without a tray the window is shown minimised instead, so it
        // stays reachable.
        desktopTray.present(true);
        QCOMPARE(window.isVisible(), !tray);
        QCOMPARE(bool(window.windowStates() & Qt::WindowMinimized), !tray);
    }

    // A notification area that appears after the start gets the icon, and the × hides to it from
    // then on; one that goes away brings a hidden window back, minimised.
    void followsTheNotificationArea()
    {
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        bool available = false;
        // available is captured by reference, so flipping it later changes what the tray's
        // periodic check sees.
        DesktopTray desktopTray(controller, {[] { return true; }, nullptr, [&available] { return available; }});
        QSignalSpy changes(&desktopTray, &DesktopTray::trayChanged);
        QWindow window;
        desktopTray.setWindow(&window);
        desktopTray.init();
        window.show();
        QVERIFY(desktopTray.trayMissing());

        available = true;
        // trayWatch is the check's interval; waiting twice that long allows at least one check
        // after the change.
        QTRY_VERIFY_WITH_TIMEOUT(!desktopTray.trayMissing(), 2 * DesktopTray::trayWatch.count());
        QVERIFY(changes.size() >= 2);
        desktopTray.onWindowClose();
        QVERIFY(!window.isVisible());

        available = false;
        // When the area goes away, the hidden window is brought back minimised rather than left
        // unreachable.
        QTRY_VERIFY_WITH_TIMEOUT(desktopTray.trayMissing(), 2 * DesktopTray::trayWatch.count());
        QVERIFY(window.isVisible());
        QVERIFY(window.windowStates() & Qt::WindowMinimized);
    }

    void menuQuitsOnce()
    {
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        int inboxOpened = 0;
        // The inbox callback counts its calls; no tray is reported, so quitting has to come from
        // the menu.
        DesktopTray tray(controller, {[] { return true; }, [&inboxOpened] { ++inboxOpened; }, [] { return false; }});
        QWindow window;
        tray.setWindow(&window);
        tray.init();
        window.show();

        // An unknown item id is ignored, and inbox opens the inbox once without touching the
        // window.
        tray.onTrayMenuItemClick(QStringLiteral("inbox"));
        tray.onTrayMenuItemClick(QStringLiteral("nonsense"));
        QCOMPARE(inboxOpened, 1);
        QVERIFY(window.isVisible());

        // Quit both sets quitting and hides the window.
        tray.onTrayMenuItemClick(QStringLiteral("quit"));
        QVERIFY(tray.quitting());
        QVERIFY(!window.isVisible());
        // Later requests change nothing: no second quit, no hiding or showing.
        tray.onTrayMenuItemClick(QStringLiteral("quit"));
        tray.onWindowClose();
        QVERIFY(tray.quitting());
    }
};

// A full GUI application is needed, since QWindow cannot exist without one.
QTEST_MAIN(DesktopTrayTest)
#include "desktop_tray_test.moc"
