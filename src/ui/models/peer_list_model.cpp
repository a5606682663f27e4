/*
 * Lists the controller's peers for QML. refresh syncs the rows by record identity, then compares
 * each row with a snapshot taken at the last refresh in _shown, keyed by record address. A changed
 * field tells the views of all roles, and a changed online state only of OnlineRole. A new row
 * tells nothing more, since its insertion already did. _shown is rebuilt from the current rows
 * each time, so peers that left drop out of it.
 */
#include "peer_list_model.h"

#include "model_values.h"

#include "core/controller/dorvo.h"

namespace dorvo {

PeerListModel::PeerListModel(Dorvo& controller, QObject* parent)
    : RecordListModel<Peer>(parent), _controller(controller)
{
    refresh();
    const auto& book = controller.peerBook();
    connect(&book, &PeerBook::peerAdded, this, &PeerListModel::refresh);
    connect(&book, &PeerBook::peerChanged, this, &PeerListModel::refresh);
    connect(&book, &PeerBook::peerRemoved, this, &PeerListModel::refresh);
    // Peers go offline by time alone: the controller's tick tells of that.
    connect(&controller, &Dorvo::changed, this, &PeerListModel::refresh);
}

PeerListModel* PeerListModel::create(QQmlEngine*, QJSEngine*)
{
    return new PeerListModel(Dorvo::I());
}

PeerListModel::Shown PeerListModel::shownOf(const Peer& peer)
{
    return {{peer.name, peer.platform, peer.host, peer.port, peer.pairedAt, peer.lastSeen, peer.browse}, peer.online()};
}

void PeerListModel::refresh()
{
    std::vector<Row> peers;
    peers.reserve(_controller.peers().size());
    // Only the shared pointers go into the row list, in the order the controller's container
    // yields them.
    for (const auto& [id, peer] : _controller.peers())
        peers.push_back(peer);
    sync(peers);

    QHash<const Peer*, Shown> shown;
    // Runs on every refresh, even when sync changed nothing, because online can change with time
    // alone.
    notifyChangedRows([this, &shown](const Peer& peer) -> std::optional<QList<int>> {
        const auto now = shownOf(peer);
        shown.insert(&peer, now);
        const auto before = _shown.constFind(&peer);
        if (before == _shown.cend())
            return std::nullopt; // a new row; its insertion told the views
        // An empty role list in dataChanged means every role, so the whole delegate reads again.
        if (!(before->fields == now.fields))
            return QList<int>();
        if (before->online != now.online)
            return QList<int>{OnlineRole};
        return std::nullopt;
    });
    _shown = std::move(shown);
}

QVariant PeerListModel::data(const QModelIndex& index, int role) const
{
    const auto* peer = recordAt(index);
    if (!peer)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return peer->name;
    case IdRole:
        return peer->id;
    case PlatformRole:
        return peer->platform;
    case IsPhoneRole:
        return peer->isPhone();
    case OnlineRole:
    {
        // Online is read from the snapshot, so what views read agrees with what they were last
        // told. A row not yet in it falls back to the live value.
        const auto shown = _shown.constFind(peer);
        return shown == _shown.cend() ? peer->online() : shown->online;
    }
    case HostRole:
        return optionalValue(peer->host);
    case PairedAtRole:
        return dateTimeOf(peer->pairedAt);
    case LastSeenRole:
        // A peer never heard from gives an undefined value, not a time.
        return peer->lastSeen ? QVariant(dateTimeOf(*peer->lastSeen)) : QVariant();
    case BrowseRole:
        return peer->browse;
    default:
        return {};
    }
}

QHash<int, QByteArray> PeerListModel::roleNames() const
{
    return {{IdRole, "peerId"},         {NameRole, "name"},         {PlatformRole, "platform"},
            {IsPhoneRole, "isPhone"},   {OnlineRole, "online"},     {HostRole, "host"},
            {PairedAtRole, "pairedAt"}, {LastSeenRole, "lastSeen"}, {BrowseRole, "browse"}};
}

} // namespace dorvo
