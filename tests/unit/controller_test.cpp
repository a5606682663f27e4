/*
 * Tests the Dorvo controller's periodic tick, its startup and its event publishing against a
 * controllable clock. init installs a clock that returns clockTime and builds a fresh controller
 * whose keepAwake hook appends each on/off call to _awake; the tick tests then advance clockTime
 * and call _onTick directly, counting changed signals. The startup tests build their own
 * controller over a temporary folder and capture its log lines through a temporarily installed Qt
 * message handler. cleanup destroys the controller before the clock override is cleared.
 */
#include "core/controller/dorvo.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace std::chrono_literals;

namespace {
// The shared fake time; tests move it forward and init resets it, so each test starts from the
// same instant.
Time clockTime = Time(std::chrono::sys_days{std::chrono::year{2025} / 6 / 1});

std::shared_ptr<Peer> peerSeen(const QString& id, Time at)
{
    auto peer = std::make_shared<Peer>();
    peer->id = id;
    peer->lastSeen = at;
    return peer;
}

// A single-file incoming transfer in the sending state with nothing received yet; tests move it by
// changing files[0].bytes.
std::shared_ptr<IncomingTransfer> incomingOf(qint64 size)
{
    std::vector<TransferFile> files{{.id = QStringLiteral("0"), .name = QStringLiteral("a"), .size = size,
                                     .bytes = 0, .done = false, .path = std::nullopt}};
    auto transfer = std::make_shared<IncomingTransfer>(QStringLiteral("t"), QStringLiteral("p"), files, std::nullopt);
    transfer->state = TransferState::sending;
    return transfer;
}

// Collects the program's log lines while a test runs.
QStringList* logged = nullptr;
// Lines are kept only while capturingLog has pointed logged at a list; otherwise they are dropped.
void collectLog(QtMsgType, const QMessageLogContext&, const QString& line)
{
    if (logged)
        logged->append(line);
}
} // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        clockTime = Time(std::chrono::sys_days{std::chrono::year{2025} / 6 / 1});
        setClockForTesting([] { return clockTime; });
        _awake.clear();
        _dorvo = std::make_unique<Dorvo>(Dorvo::Config{.keepAwake = [this](bool on) { _awake.push_back(on); }});
    }

    void cleanup()
    {
        // The controller is destroyed while the fake clock is still installed, and only then is
        // the override cleared.
        _dorvo.reset();
        setClockForTesting({});
    }

    // Ten ticks 120 ms apart with a peer seen 60 s earlier and nothing else changing emit no
    // changed signal and make no keepAwake call.
    void quietTickNotifiesNobody()
    {
        _dorvo->peerBook().put(peerSeen(QStringLiteral("a"), clockTime - 60s));
        // The first tick is taken before the spy exists, so its notification is not counted.
        _dorvo->_onTick(); // the first tick records the signature
        QSignalSpy changed(_dorvo.get(), &Dorvo::changed);
        for (int i = 0; i < 10; ++i) {
            clockTime += 120ms;
            _dorvo->_onTick();
        }
        QCOMPARE(changed.count(), 0);
        QVERIFY(_awake.empty());
    }

    // At 13,999 ms after the peer was last seen nothing is emitted; five 1 ms steps then reach
    // 14,000 to 14,004 ms and exactly one changed is emitted, so going offline is reported once
    // and not repeated.
    void peerGoingOfflineNotifiesOnce()
    {
        _dorvo->peerBook().put(peerSeen(QStringLiteral("a"), clockTime));
        _dorvo->_onTick();
        QSignalSpy changed(_dorvo.get(), &Dorvo::changed);
        clockTime += 13'999ms;
        _dorvo->_onTick();
        QCOMPARE(changed.count(), 0);
        for (int i = 0; i < 5; ++i) {
            clockTime += 1ms;
            _dorvo->_onTick();
        }
        QCOMPARE(changed.count(), 1);
    }

    void movingTransferNotifiesEveryTickAndSamplesSpeed()
    {
        auto transfer = incomingOf(1'000'000);
        _dorvo->transferList().append(transfer);
        QSignalSpy changed(_dorvo.get(), &Dorvo::changed);

        transfer->files[0].bytes = 1000;
        clockTime += 120ms;
        _dorvo->_onTick();
        // After 120 ms the transfer's speed is still 0, as the first sample is not yet taken.
        QCOMPARE(transfer->speed, 0.0); // too soon for a sample
        clockTime += 380ms;
        _dorvo->_onTick();
        // At 500 ms the sample is 1000 bytes / 0.5 s = 2000 bytes per second; each of the two
        // ticks emitted changed, and keepAwake(true) was called once.
        QCOMPARE(transfer->speed, 2000.0); // 1000 bytes in 500 ms
        QCOMPARE(changed.count(), 2);
        QCOMPARE(_awake, std::vector<bool>{true});

        transfer->state = TransferState::done;
        clockTime += 120ms;
        _dorvo->_onTick();
        // Once the transfer is done, the next tick calls keepAwake(false).
        QCOMPARE(_awake, (std::vector<bool>{true, false}));
    }

    // Exactly 900 s of silence leaves the transfer sending; at 901 s it fails, so the limit is
    // strictly more than 900 s.
    void silentSenderFailsAfterFifteenMinutes()
    {
        auto transfer = incomingOf(10);
        transfer->lastActivity = clockTime;
        _dorvo->transferList().append(transfer);

        clockTime += 900s;
        _dorvo->_onTick();
        QCOMPARE(transfer->state, TransferState::sending);

        clockTime += 1s;
        _dorvo->_onTick();
        QCOMPARE(transfer->state, TransferState::failed);
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("Sender went away")));
    }

    void startsInItsDataFolder()
    {
        QTemporaryDir dir;
        Dorvo dorvo({.dataDir = dir.path(), .keepAwake = [](bool) {}, .inboxDir = dir.filePath(QStringLiteral("inbox"))});
        QSignalSpy changed(&dorvo, &Dorvo::changed);
        // start is awaited synchronously inside the capture, so every startup line is collected in
        // order.
        const auto lines = capturingLog([&] { QCoro::waitFor(dorvo.start()); });
        QVERIFY(dorvo.ready);
        QVERIFY(!dorvo.error);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dorvo.home(), dir.path());
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("identity.json"))));
        QCOMPARE(lines.value(0), QStringLiteral("Dorvo: resolving app support dir"));
        QCOMPARE(lines.value(1), QStringLiteral("Dorvo: minting identity"));
        QCOMPARE(lines.last(), QStringLiteral("Dorvo: ready as ") + dorvo.me->name);
    }

    void failedStartIsRecordedAndLogged()
    {
        QTemporaryDir dir;
        const auto blocker = dir.filePath(QStringLiteral("not-a-folder"));
        // A regular file in place of a folder makes creating the data folder beneath it fail.
        QFile(blocker).open(QIODevice::WriteOnly);
        Dorvo dorvo({.dataDir = blocker + QStringLiteral("/data"), .keepAwake = [](bool) {}});
        QSignalSpy changed(&dorvo, &Dorvo::changed);
        const auto lines = capturingLog([&] { QCoro::waitFor(dorvo.start()); });
        QVERIFY(!dorvo.ready);
        QVERIFY(dorvo.error);
        QVERIFY(dorvo.error->contains(QStringLiteral("not-a-folder")));
        QCOMPARE(changed.count(), 1);
        // The error line is followed by a newline, so more text follows the error in the same log
        // line.
        QVERIFY(lines.last().startsWith(QStringLiteral("Dorvo startup failed: ") + *dorvo.error + QLatin1Char('\n')));
    }

    void eventsArriveAfterThePublisherReturns()
    {
        // Right after _publish nothing has arrived; QTRY_COMPARE spins the event loop, and the
        // event is then delivered once.
        QSignalSpy events(_dorvo.get(), &Dorvo::published);
        _dorvo->_publish(std::make_shared<PeerPaired>());
        QCOMPARE(events.count(), 0);
        QTRY_COMPARE(events.count(), 1);
        const auto delivered = events.at(0).at(0).value<DorvoEventPtr>();
        QVERIFY(std::dynamic_pointer_cast<const PeerPaired>(delivered));
    }

private:
    // Installs collectLog, runs the work, restores the previous handler and returns the collected
    // lines in the order they were logged.
    template<typename Work>
    QStringList capturingLog(Work work)
    {
        QStringList lines;
        logged = &lines;
        const auto previous = qInstallMessageHandler(collectLog);
        work();
        qInstallMessageHandler(previous);
        logged = nullptr;
        return lines;
    }

    std::unique_ptr<Dorvo> _dorvo;
    std::vector<bool> _awake;
};

QTEST_GUILESS_MAIN(ControllerTest)
#include "controller_test.moc"
