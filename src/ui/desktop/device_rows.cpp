/*
 * Builds the devices dialog's rows from the controller's sorted peers, rebuilds them on every
 * controller change, and forgets a phone by looking it up in the peer book.
 */
#include "device_rows.h"

#include "core/controller/dorvo.h"

namespace dorvo {

QString peerStatusLine(const Peer& peer, Time at)
{
    if (!peer.online(at))
        return QStringLiteral("not seen right now");
    return QStringLiteral("online · ") + peer.host.value_or(QString());
}

DeviceRows::DeviceRows(QObject* parent)
    : QObject(parent)
{
    // Filled at once, so rows holds data before the first change arrives.
    reread();
    connect(&Dorvo::I(), &Dorvo::changed, this, &DeviceRows::reread);
}

void DeviceRows::reread()
{
    // One instant for every row, so each row's online flag and status line agree.
    const auto at = now();
    QVariantList rows;
    for (const auto& peer : Dorvo::I().sortedPeers()) {
        rows << QVariantMap{{QStringLiteral("peerId"), peer->id},
                            {QStringLiteral("name"), peer->name},
                            {QStringLiteral("online"), peer->online(at)},
                            {QStringLiteral("status"), peerStatusLine(*peer, at)}};
    }
    if (rows == _rows)
        return;
    _rows = std::move(rows);
    Q_EMIT changed();
}

void DeviceRows::unpair(const QString& peerId)
{
    auto& controller = Dorvo::I();
    if (const auto peer = controller.peerBook().find(peerId))
        controller.removePeer(peer);
}

} // namespace dorvo
