/*
 * Checks rankIPv4s against fixed interface lists and localIPv4s against the machine's real
 * interfaces. Each ranks row pairs addresses, tagged with their interface flags, with the exact
 * ordered list expected back: 192.168 addresses first, then 10., then 172.16, then any other IPv4.
 * Within a rank the input order is kept and a repeat appears once. Loopback interfaces, link-local
 * and IPv6 addresses, interfaces that are not up and text that is not an address are all left out.
 */
#include "core/link/net_addresses.h"

#include <QHostAddress>
#include <QtTest>

using namespace dorvo;

using Addresses = QList<InterfaceAddress>;
// Registers the list type so QTest data columns can carry a list of InterfaceAddress.
Q_DECLARE_METATYPE(Addresses)

namespace {
// Flags of an ordinary working interface, and the default for on(), so a row only spells out flags
// when they are the point of the case.
constexpr QNetworkInterface::InterfaceFlags up{QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                               | QNetworkInterface::CanBroadcast};
// Same as up but with IsLoopBack set; rows using it expect nothing back from that interface.
constexpr QNetworkInterface::InterfaceFlags loopback{QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                     | QNetworkInterface::IsLoopBack};

// Builds one InterfaceAddress from a Latin-1 literal and its interface flags.
InterfaceAddress on(const char* address, QNetworkInterface::InterfaceFlags flags = up)
{
    return {QString::fromLatin1(address), flags};
}
} // namespace

class NetAddressesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ranks_data()
    {
        QTest::addColumn<Addresses>("addresses");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("example") << Addresses{on("10.0.0.5"), on("192.168.1.20")}
                                 << QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
        QTest::newRow("every rank")
            << Addresses{on("8.8.4.4"), on("172.16.0.2"), on("10.1.1.1"), on("192.168.0.9")}
            << QStringList{QStringLiteral("192.168.0.9"), QStringLiteral("10.1.1.1"), QStringLiteral("172.16.0.2"),
                           QStringLiteral("8.8.4.4")};
        QTest::newRow("order kept within a rank")
            << Addresses{on("192.168.2.1"), on("10.9.9.9"), on("192.168.1.1")}
            << QStringList{QStringLiteral("192.168.2.1"), QStringLiteral("192.168.1.1"), QStringLiteral("10.9.9.9")};
        QTest::newRow("loopback interface") << Addresses{on("127.0.0.1", loopback), on("10.0.0.1", loopback)}
                                            << QStringList{};
        QTest::newRow("link-local") << Addresses{on("169.254.3.4"), on("10.0.0.2")}
                                    << QStringList{QStringLiteral("10.0.0.2")};
        // The first two addresses are on an interface that is up, yet the result is empty, because
        // only IPv4 is ranked.
        QTest::newRow("IPv6") << Addresses{on("fe80::1"), on("2001:db8::1"), on("::1", loopback)} << QStringList{};
        QTest::newRow("duplicates")
            << Addresses{on("192.168.1.20"), on("10.0.0.5"), on("192.168.1.20")}
            << QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.5")};
        // Empty flags mean neither IsUp nor IsRunning, so a 10. address that would otherwise rank
        // is dropped.
        QTest::newRow("interface down") << Addresses{on("10.0.0.7", {})} << QStringList{};
        QTest::newRow("not an address") << Addresses{on("not-an-ip"), on("")} << QStringList{};
        QTest::newRow("nothing") << Addresses{} << QStringList{};
    }

    void ranks()
    {
        QFETCH(Addresses, addresses);
        QFETCH(QStringList, expected);
        QCOMPARE(rankIPv4s(addresses), expected);
    }

    // localIPv4s reads whatever interfaces the machine has, so only properties are checked: the
    // set size equals the list size (no duplicates), and every entry is IPv4, not loopback and not
    // in 169.254.
    void systemListHoldsOnlyLanIPv4()
    {
        const auto ips = localIPv4s();
        QCOMPARE(QSet<QString>(ips.begin(), ips.end()).size(), ips.size());
        for (const auto& ip : ips) {
            const QHostAddress address(ip);
            QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
            QVERIFY(!address.isLoopback());
            QVERIFY(!ip.startsWith(QLatin1String("169.254.")));
        }
    }
};

QTEST_GUILESS_MAIN(NetAddressesTest)
#include "net_addresses_test.moc"
