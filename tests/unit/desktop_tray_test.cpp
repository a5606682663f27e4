#include "core/controller/dorvo.h"
#include "desktop/desktop_tray.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QTest>

using namespace dorvo;
using namespace std::chrono_literals;

namespace {
std::shared_ptr<Transfer> outgoing(qint64 size, qint64 done, TransferState state = TransferState::sending)
{
    auto transfer = std::make_shared<OutgoingTransfer>(
        QStringLiteral("out"), QStringLiteral("p"), std::vector<SendSource>{{QStringLiteral("a.bin"), size, {}}},
        std::nullopt);
    transfer->files[0].bytes = done;
    transfer->state = state;
    return transfer;
}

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

Dorvo::Config configIn(const QString& folder)
{
    Dorvo::Config config;
    config.dataDir = folder;
    config.inboxDir = folder + QStringLiteral("/inbox");
    return config;
}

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

    void closingHidesOrQuitsBySetting_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::newRow("close to tray") << true;
        QTest::newRow("close quits") << false;
    }

    void closingHidesOrQuitsBySetting()
    {
        QFETCH(bool, closeToTray);
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        DesktopTray tray(controller, {[closeToTray] { return closeToTray; }, nullptr});
        QWindow window;
        tray.setWindow(&window);
        tray.init(); // no notification area offscreen: logged, the window behaves the same
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(tray.quitting(), !closeToTray);

        if (closeToTray) {
            tray.show(); // what the tray icon's click and a second launch do
            QVERIFY(window.isVisible());
        }
    }

    void menuQuitsOnce()
    {
        QTemporaryDir home;
        Dorvo controller(configIn(home.path()));
        int inboxOpened = 0;
        DesktopTray tray(controller, {[] { return true; }, [&inboxOpened] { ++inboxOpened; }});
        QWindow window;
        tray.setWindow(&window);
        tray.init();
        window.show();

        tray.onTrayMenuItemClick(QStringLiteral("inbox"));
        tray.onTrayMenuItemClick(QStringLiteral("nonsense"));
        QCOMPARE(inboxOpened, 1);
        QVERIFY(window.isVisible());

        tray.onTrayMenuItemClick(QStringLiteral("quit"));
        QVERIFY(tray.quitting());
        QVERIFY(!window.isVisible());
        // Later requests change nothing: no second quit, no hiding or showing.
        tray.onTrayMenuItemClick(QStringLiteral("quit"));
        tray.onWindowClose();
        QVERIFY(tray.quitting());
    }
};

QTEST_MAIN(DesktopTrayTest)
#include "desktop_tray_test.moc"
