// Pairing and the table of trusted peers, on a controller that is not started.

#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/records/events.h"
#include "core/records/peer.h"
#include "core/base/random_token.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace dorvo;
using namespace std::chrono_literals;

// Lets optional values sit in QTest data columns; an empty optional stands for a field the peer
// did not send.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// A fixed instant, returned by the test clock, so pairedAt and lastSeen can be compared exactly.
const Time epoch = Time(std::chrono::seconds(1'700'000'000));

// Points the data directory at the temporary folder so peers.json is written there and removed
// with it; keepAwake is given a callback that does nothing.
Dorvo::Config configIn(const QTemporaryDir& folder)
{
    Dorvo::Config config;
    config.dataDir = folder.path();
    config.keepAwake = [](bool) {};
    return config;
}

// Id pc-1 and fingerprint ab12 appear verbatim as i and f in the codes expected by
// pairingCode_data.
Identity pcIdentity(QString name = QStringLiteral("Desk"))
{
    Identity me;
    me.id = QStringLiteral("pc-1");
    me.name = std::move(name);
    me.platform = QStringLiteral("windows");
    me.fingerprint = QStringLiteral("ab12");
    return me;
}

// The fields of a phone's pairing request; fp is 64 'c' characters so the stored fingerprint can
// be checked, and port is a number, which malformedPairingFails turns into a string.
Json pairBody(const QString& token, const QString& id = QStringLiteral("phone-1"))
{
    return Json{{"token", jsonText(token)}, {"id", jsonText(id)},           {"name", "Pixel"},
                {"platform", "android"},    {"fp", std::string(64, 'c')}, {"port", 53471}};
}

// Builds a peer directly, without pairing, for putting into the peer book; its name equals its id
// and each call gets a new random secret.
std::shared_ptr<Peer> peerNamed(const QString& id, Time pairedAt, std::optional<Time> lastSeen = std::nullopt)
{
    auto peer = std::make_shared<Peer>();
    peer->id = id;
    peer->name = id;
    peer->platform = QStringLiteral("android");
    peer->fingerprint = QStringLiteral("ff");
    peer->secret = randomToken(32);
    peer->port = 53470;
    peer->pairedAt = pairedAt;
    peer->lastSeen = lastSeen;
    return peer;
}

// Reads peers.json back for inspection; a null Json when the file cannot be opened, which is how
// callers see that nothing was saved.
Json peersFile(const QTemporaryDir& folder)
{
    QFile file(folder.path() + QStringLiteral("/peers.json"));
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}
} // namespace

class PairingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test: restores the real clock so a fixed clock set by one test never
    // reaches the next.
    void cleanup() { setClockForTesting({}); }

    void pairingCode_data()
    {
        QTest::addColumn<QStringList>("ips");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // The addresses are joined by a comma, written %2C, in the order given; the token set in
        // pairingCode shows up as t.
        QTest::newRow("two addresses")
            << QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")} << QStringLiteral("Desk")
            << QStringLiteral("dorvo://pair?v=1&h=192.168.1.20%2C10.0.0.5&p=53470&f=ab12&t=TOKEN-abc_12&i=pc-1&n=Desk");
        // With no address, h stands alone with no '=' and no value.
        QTest::newRow("no address is the key alone")
            << QStringList{} << QStringLiteral("Desk")
            << QStringLiteral("dorvo://pair?v=1&h&p=53470&f=ab12&t=TOKEN-abc_12&i=pc-1&n=Desk");
        // The name is query-encoded: the apostrophe becomes %27 and the space becomes '+'.
        QTest::newRow("apostrophe and space")
            << QStringList{QStringLiteral("10.0.0.5")} << QStringLiteral("Jo's PC")
            << QStringLiteral("dorvo://pair?v=1&h=10.0.0.5&p=53470&f=ab12&t=TOKEN-abc_12&i=pc-1&n=Jo%27s+PC");
        // ë is written as its two UTF-8 bytes %C3%AB; '+', '*', '&' and '=' are escaped while '~'
        // and '.' are kept as they are.
        QTest::newRow("non-ascii and reserved")
            << QStringList{QStringLiteral("10.0.0.5")} << QStringLiteral("Zoë's +~.*&=")
            << QStringLiteral("dorvo://pair?v=1&h=10.0.0.5&p=53470&f=ab12&t=TOKEN-abc_12&i=pc-1&n=Zo%C3%AB%27s+%2B~.%2A%26%3D");
    }
    void pairingCode()
    {
        QFETCH(QStringList, ips);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QTemporaryDir folder;
        // The controller is never started; me, ips and the token are set directly, so pairingCode
        // depends on these values alone.
        Dorvo controller(configIn(folder));
        controller.me = pcIdentity(name);
        controller.ips = ips;
        controller.pairing().setToken(QStringLiteral("TOKEN-abc_12"));
        QCOMPARE(controller.pairingCode(), code);
    }

    void acceptPairingStoresThePhoneAndRenewsTheToken()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        controller.me = pcIdentity();
        // The clock is fixed before pairing so both pairedAt and online() can be checked against
        // epoch.
        setClockForTesting([] { return epoch; });
        QSignalSpy changed(&controller, &Dorvo::changed);
        QSignalSpy events(&controller, &Dorvo::published);
        // The first token is 12 characters long; it is the one the phone sends back in its body.
        const auto token = controller.pairToken();
        QCOMPARE(token.size(), 12);

        const auto reply = controller.acceptPairing(pairBody(token), QStringLiteral("192.168.1.33"));

        // The keys are collected in iteration order, so the comparison below checks their order as
        // well as their names.
        std::vector<std::string> keys;
        for (const auto& [key, value] : reply.items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"id", "name", "platform", "secret", "port"}));
        QCOMPARE(reply["secret"].get<std::string>().size(), std::size_t(43));
        QCOMPARE(reply["port"].get<int>(), 53470);
        // Accepting uses up the token: a different 12-character token replaces it, and the old one
        // no longer pairs, as staleTokenIsRefusedWithoutChanges shows.
        QVERIFY(controller.pairToken() != token);
        QCOMPARE(controller.pairToken().size(), 12);
        QCOMPARE(changed.size(), 1);
        // changed is counted right after the call, while published is awaited with wait(), so the
        // event can arrive later from the event loop.
        QVERIFY(events.wait());
        QVERIFY(std::dynamic_pointer_cast<const PeerPaired>(events[0][0].value<DorvoEventPtr>()));

        const auto& peer = controller.peers().at(QStringLiteral("phone-1"));
        QCOMPARE(peer->host, std::optional(QStringLiteral("192.168.1.33")));
        QCOMPARE(peer->fingerprint, QString(64, QLatin1Char('c')));
        QCOMPARE(peer->secret, QString::fromStdString(reply["secret"]));
        QCOMPARE(peer->pairedAt, epoch);
        QVERIFY(peer->online(epoch));
        // Pairing saves at once: peers.json holds a one-element array with the phone's id.
        const auto saved = peersFile(folder);
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0]["id"], "phone-1");
    }

    void staleTokenIsRefusedWithoutChanges_data()
    {
        QTest::addColumn<bool>("hasToken");
        QTest::newRow("old token") << true;
        QTest::newRow("no token") << false;
    }
    void staleTokenIsRefusedWithoutChanges()
    {
        QFETCH(bool, hasToken);
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        controller.me = pcIdentity();
        const auto token = controller.pairToken();
        // A token that is not the current one, or with hasToken false no token field at all; both
        // rows expect the same 403 refusal.
        auto body = pairBody(QStringLiteral("not-the-one!"));
        if (!hasToken)
            body.erase("token");
        try {
            controller.acceptPairing(body, QStringLiteral("10.0.0.9"));
            QFAIL("accepted");
        } catch (const DorvoException& e) {
            QCOMPARE(e.message(), QStringLiteral("That code expired — scan the one on screen now."));
            QCOMPARE(e.status(), std::optional(403));
        }
        // The refusal leaves everything as it was: no peer, the same current token, and no
        // peers.json written.
        QVERIFY(controller.peers().empty());
        QCOMPARE(controller.pairToken(), token);
        QVERIFY(!QFile::exists(folder.path() + QStringLiteral("/peers.json")));
    }

    void malformedPairingFails()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        controller.me = pcIdentity();
        auto body = pairBody(controller.pairToken());
        // The port is sent as a string instead of a number; this fails with std::invalid_argument
        // rather than DorvoException, and no peer is stored.
        body["port"] = "53471";
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, controller.acceptPairing(body, QStringLiteral("10.0.0.9")));
        QVERIFY(controller.peers().empty());
    }

    void pairingAgainReplacesInPlace()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        controller.me = pcIdentity();
        // Each pairing reads pairToken() again, because the previous call used up the token it was
        // given.
        controller.acceptPairing(pairBody(controller.pairToken(), QStringLiteral("a")), QStringLiteral("10.0.0.1"));
        controller.acceptPairing(pairBody(controller.pairToken(), QStringLiteral("b")), QStringLiteral("10.0.0.2"));
        const auto first = controller.peers().at(QStringLiteral("a"))->secret;
        auto again = pairBody(controller.pairToken(), QStringLiteral("a"));
        again["fp"] = std::string(64, 'd');
        controller.acceptPairing(again, QStringLiteral("10.0.0.3"));
        // Pairing "a" a second time keeps the count at two, leaves "a" first in iteration order
        // and replaces its secret and fingerprint, so it is replaced in place and not appended.
        QCOMPARE(controller.peers().size(), std::size_t(2));
        QCOMPARE(controller.peers().begin()->first, QStringLiteral("a"));
        QVERIFY(controller.peers().at(QStringLiteral("a"))->secret != first);
        QCOMPARE(controller.peers().at(QStringLiteral("a"))->fingerprint, QString(64, QLatin1Char('d')));
    }

    void authenticate_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<bool>("accepted");
        // The stored secret is 43 characters; the rows change its last character, add or drop one
        // character, send it empty or leave it out, and leave out or change the id.
        const QString secret = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFG");
        auto lastByte = secret;
        lastByte.back() = QLatin1Char('H');
        QTest::newRow("right") << std::optional(QStringLiteral("p")) << std::optional(secret) << true;
        QTest::newRow("last byte differs") << std::optional(QStringLiteral("p")) << std::optional(lastByte) << false;
        QTest::newRow("one byte longer") << std::optional(QStringLiteral("p")) << std::optional(secret + QLatin1Char('x')) << false;
        QTest::newRow("one byte shorter") << std::optional(QStringLiteral("p")) << std::optional(secret.chopped(1)) << false;
        QTest::newRow("empty key") << std::optional(QStringLiteral("p")) << std::optional(QString()) << false;
        QTest::newRow("no key") << std::optional(QStringLiteral("p")) << std::optional<QString>() << false;
        QTest::newRow("no id") << std::optional<QString>() << std::optional(secret) << false;
        QTest::newRow("unknown id") << std::optional(QStringLiteral("q")) << std::optional(secret) << false;
    }
    void authenticate()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, key);
        QFETCH(bool, accepted);
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        auto peer = peerNamed(QStringLiteral("p"), epoch);
        peer->secret = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFG");
        controller.peerBook().put(peer);
        // authenticate gives back the very peer pointer on a match and nullptr otherwise; checking
        // both comparisons rules out a result that is neither.
        QCOMPARE(controller.authenticate(id, key) == peer, accepted);
        QCOMPARE(controller.authenticate(id, key) == nullptr, !accepted);
    }

    void touchPeerSavesOnlyAMove()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        auto peer = peerNamed(QStringLiteral("p"), epoch);
        peer->host = QStringLiteral("10.0.0.1");
        controller.peerBook().put(peer);
        // With the clock 60 seconds later, a touch from the same host updates lastSeen in memory
        // but writes no file; only the change of host in the second touch is saved.
        setClockForTesting([] { return epoch + 60s; });
        controller.touchPeer(peer, QStringLiteral("10.0.0.1"));
        QCOMPARE(peer->lastSeen, std::optional(epoch + 60s));
        QVERIFY(!QFile::exists(folder.path() + QStringLiteral("/peers.json")));
        controller.touchPeer(peer, QStringLiteral("10.0.0.2"));
        QCOMPARE(peersFile(folder)[0]["host"], "10.0.0.2");
    }

    void peerHello_data()
    {
        QTest::addColumn<std::optional<qint64>>("port");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<qint64>("storedPort");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("notified");
        // Empty optionals leave the stored port and name alone; sending the values already stored,
        // or an empty name, counts as no change either.
        QTest::newRow("nothing given") << std::optional<qint64>() << std::optional<QString>() << qint64(53470) << QStringLiteral("p") << false;
        QTest::newRow("same values") << std::optional<qint64>(53470) << std::optional(QStringLiteral("p")) << qint64(53470) << QStringLiteral("p") << false;
        QTest::newRow("new port") << std::optional<qint64>(53475) << std::optional<QString>() << qint64(53475) << QStringLiteral("p") << true;
        QTest::newRow("new name") << std::optional<qint64>() << std::optional(QStringLiteral("Pixel 9")) << qint64(53470) << QStringLiteral("Pixel 9") << true;
        QTest::newRow("empty name ignored") << std::optional<qint64>() << std::optional(QString()) << qint64(53470) << QStringLiteral("p") << false;
    }
    void peerHello()
    {
        QFETCH(std::optional<qint64>, port);
        QFETCH(std::optional<QString>, name);
        QFETCH(qint64, storedPort);
        QFETCH(QString, storedName);
        QFETCH(bool, notified);
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        auto peer = peerNamed(QStringLiteral("p"), epoch);
        controller.peerBook().put(peer);
        QSignalSpy changed(&controller, &Dorvo::changed);
        controller.peerHello(peer, port, name);
        QCOMPARE(peer->port, storedPort);
        QCOMPARE(peer->name, storedName);
        QCOMPARE(changed.size(), notified ? 1 : 0);
        // The file exists exactly when something changed, so a save happens only together with the
        // changed signal.
        QCOMPARE(QFile::exists(folder.path() + QStringLiteral("/peers.json")), notified);
    }

    void peersRoundTripThroughTheFile()
    {
        // The first controller lives in its own scope and is destroyed before the file is checked
        // and loaded by a second one.
        QTemporaryDir folder;
        {
            Dorvo controller(configIn(folder));
            // Peers go in as c, a, b; the loaded order below is the same, so the file keeps
            // insertion order rather than sorting by id.
            for (const auto* id : {"c", "a", "b"}) {
                auto peer = peerNamed(QString::fromLatin1(id), epoch, epoch);
                peer->host = QStringLiteral("10.0.0.7");
                controller.peerBook().put(peer);
            }
            controller._savePeers();
        }
        QFile file(folder.path() + QStringLiteral("/peers.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Neither group nor others may read peers.json, since it holds every peer's secret.
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        // A second controller on the same folder, loading only what the first one saved.
        Dorvo loaded(configIn(folder));
        loaded._loadPeers();
        QStringList order;
        for (const auto& [id, peer] : loaded.peers()) {
            order << id;
            // lastSeen comes back empty while host and secret come back whole.
            QVERIFY(!peer->lastSeen); // not stored
            QCOMPARE(peer->host, std::optional(QStringLiteral("10.0.0.7")));
            QCOMPARE(peer->secret.size(), 43);
        }
        QCOMPARE(order, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    }

    void damagedPeersFileLoadsWhatPrecedesTheDamage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("ids");
        // Two complete records: good1 with a null host, good2 with a host string.
        const QByteArray good1 = R"({"id":"a","name":"A","platform":"android","fingerprint":"f","secret":"s","host":null,"port":1,"pairedAt":"2024-01-02T03:04:05"})";
        const QByteArray good2 = R"({"id":"b","name":"B","platform":"android","fingerprint":"f","secret":"s","host":"10.0.0.2","port":2,"pairedAt":"2024-01-02T03:04:05"})";
        QTest::newRow("whole") << "[" + good1 + "," + good2 + "]" << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // Loading stops at the first bad element, so good2 after it is dropped although it is
        // valid itself.
        QTest::newRow("bad middle element") << "[" + good1 + R"(,{"id":"x"},)" + good2 + "]" << QStringList{QStringLiteral("a")};
        QTest::newRow("not an object") << "[" + good1 + ",7," + good2 + "]" << QStringList{QStringLiteral("a")};
        // When the whole file is unusable (not an array, not JSON, or empty), loading ends with no
        // peers instead of failing.
        QTest::newRow("not an array") << QByteArray(R"({"a":1})") << QStringList{};
        QTest::newRow("not json") << QByteArray("[{") << QStringList{};
        QTest::newRow("empty") << QByteArray() << QStringList{};
    }
    void damagedPeersFileLoadsWhatPrecedesTheDamage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, ids);
        QTemporaryDir folder;
        QFile file(folder.path() + QStringLiteral("/peers.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        Dorvo controller(configIn(folder));
        controller._loadPeers();
        QStringList loaded;
        for (const auto& [id, peer] : controller.peers())
            loaded << id;
        QCOMPARE(loaded, ids);
    }

    // The clock is fixed an hour after epoch, and peers are put in an order unlike the expected
    // one.
    void sortedPeers()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        const auto at = epoch + 3600s;
        setClockForTesting([at] { return at; });
        controller.peerBook().put(peerNamed(QStringLiteral("old-offline"), epoch));
        controller.peerBook().put(peerNamed(QStringLiteral("seen-minute-ago"), epoch, at - 60s));
        controller.peerBook().put(peerNamed(QStringLiteral("online-paired-long-ago"), epoch - 1000h, at - 2s));
        controller.peerBook().put(peerNamed(QStringLiteral("paired-recently"), at - 600s));
        controller.peerBook().put(peerNamed(QStringLiteral("online-now"), epoch, at));
        QStringList order;
        for (const auto& peer : controller.sortedPeers())
            order << peer->id;
        // The peer seen most recently comes first, and online-paired-long-ago comes second despite
        // the oldest pairing, so a recent sighting outweighs pairing time; the two peers never
        // seen follow, the newer pairing first.
        QCOMPARE(order, (QStringList{QStringLiteral("online-now"), QStringLiteral("online-paired-long-ago"),
                                     QStringLiteral("seen-minute-ago"), QStringLiteral("paired-recently"),
                                     QStringLiteral("old-offline")}));
    }

    void removePeerWithoutNotice()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        auto peer = peerNamed(QStringLiteral("p"), epoch);
        controller.peerBook().put(peer);
        controller._savePeers();
        QSignalSpy changed(&controller, &Dorvo::changed);
        // Removing with false still emits changed once and rewrites peers.json as an empty array.
        controller.removePeer(peer, false);
        QVERIFY(controller.peers().empty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(peersFile(folder), Json::array());
    }

    void removingAReplacedPairingKeepsTheNewOne()
    {
        QTemporaryDir folder;
        Dorvo controller(configIn(folder));
        auto old = peerNamed(QStringLiteral("p"), epoch);
        auto renewed = peerNamed(QStringLiteral("p"), epoch + 10s);
        controller.peerBook().put(renewed);
        // old and renewed share the id "p" but are different objects; removing old leaves renewed
        // in place, so removal matches the object and not only the id.
        controller.removePeer(old, false); // e.g. a late 401 to a hello sent with the old secret
        QCOMPARE(controller.peers().at(QStringLiteral("p")), renewed);
    }
};

QTEST_GUILESS_MAIN(PairingTest)
#include "pairing_test.moc"
