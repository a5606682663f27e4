#pragma once

#include "core/records/peer.h"

#include <QObject>
#include <QString>

#include <nlohmann/ordered_map.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class PeerClient;

// The paired devices, in pairing order, mirrored to peers.json in the application-support folder.
// Lives on the controller's thread; its signals are emitted after the table changed.
class PeerBook : public QObject {
    Q_OBJECT

public:
    using Peers = nlohmann::ordered_map<QString, std::shared_ptr<Peer>>;

    // `home` gives the application-support folder; `client` is the owner's peer client, filled in
    // when it starts (null before: nobody is told of an unpairing).
    PeerBook(std::function<QString()> home, const std::unique_ptr<PeerClient>& client, QObject* parent = nullptr);

    const Peers& peers() const { return _peers; }
    // The peer with this id, or null.
    std::shared_ptr<Peer> find(const QString& id) const;
    // Online peers first, by name; then the others, the most recently seen (or paired) first.
    std::vector<std::shared_ptr<Peer>> sorted() const;

    // Adds the peer, or replaces the one with its id in place; not saved until save().
    void put(std::shared_ptr<Peer> peer);
    // Forgets every peer; not saved until save().
    void clear();

    // The peer whose id and secret these are; compares in time that depends on the length only.
    std::shared_ptr<Peer> authenticate(const std::optional<QString>& id, const std::optional<QString>& key) const;
    // Records a request from the peer at `address`.
    void touch(const std::shared_ptr<Peer>& peer, const QString& address);
    // Forgets the peer; with `tellPeer` it is sent an unpair notice first (not waited for).
    void remove(const std::shared_ptr<Peer>& peer, bool tellPeer = true);
    // Whether two secrets are equal, in time that depends on their length only.
    static bool sameSecret(const QByteArray& a, const QByteArray& b);
    // Tells the readers that fields of this peer changed.
    void noteChanged(const std::shared_ptr<Peer>& peer);

    // Reads peers.json; a damaged file leaves the peers read before the damage.
    void load();
    // Writes peers.json whole; a failed write waits for the next change.
    void save();

Q_SIGNALS:
    // A peer was removed; readers rebuild what they show.
    void changed();
    void peerAdded(const std::shared_ptr<dorvo::Peer>& peer);
    void peerChanged(const std::shared_ptr<dorvo::Peer>& peer);
    void peerRemoved(const std::shared_ptr<dorvo::Peer>& peer);

private:
    std::function<QString()> _home;
    const std::unique_ptr<PeerClient>& _client;
    Peers _peers;
};

} // namespace dorvo
