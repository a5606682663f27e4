/*
 * Lists this machine's IPv4 addresses for use on the LAN. localIPv4s pairs each address of each
 * interface with that interface's flags. rankIPv4s drops unusable entries, orders the rest by
 * private range and removes repeats.
 */
#include "core/link/net_addresses.h"

#include <QHostAddress>

#include <algorithm>

namespace dorvo {
namespace {
int rankOf(const QString& address)
{
    // Ranks by text prefix, so any address starting "172." ranks 2, and everything outside these
    // three prefixes ranks 3.
    if (address.startsWith(QLatin1String("192.168.")))
        return 0;
    if (address.startsWith(QLatin1String("10.")))
        return 1;
    if (address.startsWith(QLatin1String("172.")))
        return 2;
    return 3;
}

bool usable(const InterfaceAddress& entry)
{
    if (entry.flags.testFlag(QNetworkInterface::IsLoopBack) || !entry.flags.testFlag(QNetworkInterface::IsUp))
        return false;
    const QHostAddress address(entry.address);
    // Both the parsed checks and the textual "169.254." test must pass; IPv6 entries are dropped
    // here.
    return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback() && !address.isLinkLocal()
           && !entry.address.startsWith(QLatin1String("169.254."));
}
} // namespace

QStringList rankIPv4s(const QList<InterfaceAddress>& addresses)
{
    QStringList usableOnes;
    for (const auto& entry : addresses) {
        if (usable(entry))
            usableOnes << QHostAddress(entry.address).toString();
    }
    // Stable, so addresses of equal rank keep the order the system listed them in.
    std::stable_sort(usableOnes.begin(), usableOnes.end(),
                     [](const QString& a, const QString& b) { return rankOf(a) < rankOf(b); });
    // Keeps the first of each repeat, so the ranked order survives.
    usableOnes.removeDuplicates();
    return usableOnes;
}

QStringList localIPv4s()
{
    try {
        QList<InterfaceAddress> addresses;
        for (const auto& netInterface : QNetworkInterface::allInterfaces()) {
            for (const auto& entry : netInterface.addressEntries())
                addresses << InterfaceAddress{entry.ip().toString(), netInterface.flags()};
        }
        return rankIPv4s(addresses);
    } catch (...) {
        // Any exception while listing interfaces yields an empty list instead of propagating.
        return {};
    }
}

} // namespace dorvo
