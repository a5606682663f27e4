/*
 * Tests for discovery over UDP. parsePresence accepts a datagram only when it is a JSON object
 * whose dorvo is the integer 1, whose id is text other than the local id, and whose port is an
 * in-range integer. presencePayload writes that form, and announceTargets turns local IPv4
 * addresses into broadcast targets. Discovery binds a listen port, falling back to a free one when
 * it is taken. It announces once on start and again on each announce(), and passes each valid
 * datagram to its callback with the sender's address.
 */
#include "core/link/discovery.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

using namespace dorvo;

namespace {
// One callback call as recorded: the peer's id, the sender's address, and the port it announced.
struct Heard {
    QString id;
    QString address;
    qint64 port;
};

// A socket on a free port of all IPv4 interfaces, for the announcements of a test.
std::unique_ptr<QUdpSocket> freeSocket()
{
    // Port 0 lets the system choose a free port, and DontShareAddress keeps other sockets off it,
    // so a held port really is taken.
    auto socket = std::make_unique<QUdpSocket>();
    socket->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return socket;
}
} // namespace

class DiscoveryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesPresence_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("id"); // empty when the datagram must be dropped
        QTest::addColumn<qint64>("port");

        // The expected port is compared only for rows that expect an id.
        QTest::newRow("valid") << QByteArray(R"({"dorvo":1,"id":"phone","port":53470})") << QStringLiteral("phone")
                               << qint64(53470);
        QTest::newRow("keys in any order") << QByteArray(R"({"port":53471,"id":"tab","dorvo":1,"x":[1]})")
                                           << QStringLiteral("tab") << qint64(53471);
        QTest::newRow("unicode id") << QByteArray("{\"dorvo\":1,\"id\":\"t\xc3\xa9l\",\"port\":1}")
                                    << QStringLiteral("t\u00e9l") << qint64(1);
        // dorvo must be exactly the integer 1: the values 2, 1.0 and "1" are all dropped.
        QTest::newRow("dorvo 2") << QByteArray(R"({"dorvo":2,"id":"phone","port":53470})") << QString() << qint64(0);
        QTest::newRow("dorvo 1.0") << QByteArray(R"({"dorvo":1.0,"id":"phone","port":53470})") << QString()
                                   << qint64(0);
        QTest::newRow("dorvo text") << QByteArray(R"({"dorvo":"1","id":"phone","port":53470})") << QString()
                                    << qint64(0);
        QTest::newRow("port as text") << QByteArray(R"({"dorvo":1,"id":"phone","port":"53470"})") << QString()
                                      << qint64(0);
        // The port must be an integer in range; text, a fraction, 70000, a negative number and a
        // value past qint64 are all dropped.
        QTest::newRow("port fraction") << QByteArray(R"({"dorvo":1,"id":"phone","port":53470.5})") << QString()
                                       << qint64(0);
        QTest::newRow("port out of range") << QByteArray(R"({"dorvo":1,"id":"phone","port":70000})") << QString()
                                           << qint64(0);
        QTest::newRow("port negative") << QByteArray(R"({"dorvo":1,"id":"phone","port":-5})") << QString()
                                       << qint64(0);
        QTest::newRow("port huge") << QByteArray(R"({"dorvo":1,"id":"phone","port":18446744073709551615})")
                                   << QString() << qint64(0);
        QTest::newRow("no port") << QByteArray(R"({"dorvo":1,"id":"phone"})") << QString() << qint64(0);
        QTest::newRow("id number") << QByteArray(R"({"dorvo":1,"id":5,"port":53470})") << QString() << qint64(0);
        // A datagram carrying the receiver's own id is dropped, so a host ignores its own
        // broadcasts.
        QTest::newRow("own id") << QByteArray(R"({"dorvo":1,"id":"me","port":53470})") << QString() << qint64(0);
        QTest::newRow("array") << QByteArray(R"([{"dorvo":1,"id":"phone","port":53470}])") << QString()
                               << qint64(0);
        QTest::newRow("garbage") << QByteArray("\xff\xfe garbage {") << QString() << qint64(0);
        QTest::newRow("bad utf-8 id") << QByteArray("{\"dorvo\":1,\"id\":\"\xc3\",\"port\":1}") << QString()
                                      << qint64(0);
        QTest::newRow("empty") << QByteArray() << QString() << qint64(0);
        // 1E400 does not fit in a double, and the whole datagram is expected to be dropped.
        QTest::newRow("number beyond a double") << QByteArray(R"({"dorvo":1,"id":"phone","port":1E400})") << QString()
                                                << qint64(0);
    }

    void parsesPresence()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, id);
        QFETCH(qint64, port);
        const auto parsed = parsePresence(datagram, QStringLiteral("me"));
        QCOMPARE(parsed.has_value(), !id.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->id, id);
            QCOMPARE(parsed->port, port);
        }
    }

    void payloadRoundTrips()
    {
        const auto payload = presencePayload(QStringLiteral("pc-1"), 53472);
        // Keys are written in the order dorvo, id, port, with no spaces. The same payload is
        // dropped when the id is the receiver's own and read back otherwise.
        QCOMPARE(payload, QByteArray(R"({"dorvo":1,"id":"pc-1","port":53472})"));
        QVERIFY(!parsePresence(payload, QStringLiteral("pc-1")));
        QCOMPARE(parsePresence(payload, QStringLiteral("other"))->port, 53472);
    }

    void targets_data()
    {
        QTest::addColumn<QStringList>("ips");
        QTest::addColumn<QStringList>("targets");
        const auto all = QStringLiteral("255.255.255.255");
        QTest::newRow("example") << QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")}
                                 << QStringList{all, QStringLiteral("192.168.1.255"), QStringLiteral("10.0.0.255")};
        QTest::newRow("no addresses") << QStringList{} << QStringList{all};
        QTest::newRow("same network twice")
            << QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.30"), QStringLiteral("10.0.0.5")}
            << QStringList{all, QStringLiteral("192.168.1.255"), QStringLiteral("10.0.0.255")};
        QTest::newRow("not four parts")
            << QStringList{QStringLiteral("fe80::1"), QStringLiteral("10.0.5"), QStringLiteral("172.16.0.9")}
            << QStringList{all, QStringLiteral("172.16.0.255")};
    }

    void targets()
    {
        QFETCH(QStringList, ips);
        QFETCH(QStringList, targets);
        QCOMPARE(announceTargets(ips), targets);
    }

    void onlyValidDatagramsReachOnAnnounce()
    {
        QList<Heard> heard;
        auto sink = freeSocket();
        // Listens on any free port (0) and announces to the sink's port, so its own broadcasts go
        // to a socket nobody reads; the address list is empty.
        Discovery discovery(
            QStringLiteral("me"), 53470, [] { return QStringList(); },
            [&](const QString& id, const QString& address, qint64 port) { heard << Heard{id, address, port}; }, 0,
            sink->localPort());
        discovery.start();
        QVERIFY(discovery.boundPort() != 0);

        QUdpSocket sender;
        // Of the six datagrams, only the first and the last are valid, and they are expected back
        // in sending order.
        const QList<QByteArray> datagrams{
            R"({"dorvo":1,"id":"phone","port":53471})",
            R"({"dorvo":2,"id":"phone","port":53471})",
            R"({"dorvo":1,"id":"phone","port":"53471"})",
            R"({"dorvo":1,"id":"me","port":53471})",
            "\x00\x01 not json at all",
            R"({"dorvo":1,"id":"tablet","port":53479})",
        };
        for (const auto& datagram : datagrams)
            sender.writeDatagram(datagram, QHostAddress::LocalHost, discovery.boundPort());

        QTRY_COMPARE(heard.size(), 2);
        QCOMPARE(heard[0].id, QStringLiteral("phone"));
        // The address passed on is the sender's, here loopback.
        QCOMPARE(heard[0].address, QStringLiteral("127.0.0.1"));
        QCOMPARE(heard[0].port, 53471);
        QCOMPARE(heard[1].id, QStringLiteral("tablet"));
        QCOMPARE(heard[1].port, 53479);
    }

    void startAnnouncesAtOnce()
    {
        auto listener = freeSocket();
        int asked = 0;
        Discovery discovery(
            QStringLiteral("pc-7"), 53474,
            [&] {
                ++asked;
                return QStringList{QStringLiteral("127.0.0.1")};
            },
            {}, 0, listener->localPort());
        discovery.start();

        QTRY_VERIFY(listener->hasPendingDatagrams());
        QCOMPARE(listener->receiveDatagram().data(), presencePayload(QStringLiteral("pc-7"), 53474));
        QCOMPARE(asked, 1);
        discovery.announce();
        QCOMPARE(asked, 2);
    }

    void takenPortFallsBackToAFreeOne()
    {
        auto holder = freeSocket();
        // Asks to listen on the port the holder already binds exclusively, so start has to bind
        // another one.
        Discovery discovery(QStringLiteral("me"), 53470, [] { return QStringList(); }, {}, holder->localPort(),
                            holder->localPort());
        discovery.start();
        QVERIFY(discovery.boundPort() != 0);
        QVERIFY(discovery.boundPort() != holder->localPort());
    }
};

// No GUI is needed; the sockets only need the event loop that QCoreApplication provides.
QTEST_GUILESS_MAIN(DiscoveryTest)
#include "discovery_test.moc"
