#pragma once

#include <QObject>
#include <QString>

#include <list>
#include <optional>
#include <vector>

namespace dorvo {

// Who gets the server's connection slots. Anyone on the network can open connections; a paired
// phone must still always find a place. Connections that have not yet proven themselves (TLS
// under way, no request with a valid pair key yet) are held to a few per source address and a
// share of the whole, and the oldest of them gives way when a newcomer needs its place. A proven
// connection is never pushed out, but each peer has only a few of those: what it opens beyond
// them counts as unproven, so that one paired device cannot hold every slot for good.
//
// Only bookkeeping: the owner closes what `makeRoom` and `ofPeer` name.
class ConnectionShare {
public:
    using Key = QObject*;
    struct Limits {
        int total = 64;
        int unproven = 32;
        int unprovenPerAddress = 8;
        int provenPerPeer = 8;
    };

    explicit ConnectionShare(Limits bounds) : limits(bounds) {}

    Limits limits;

    // What must close, oldest first, before a new connection from `address` may join; none
    // when no room can be made because proven connections hold every slot.
    std::optional<std::vector<Key>> makeRoom(const QString& address) const;
    // A new connection, not yet proven.
    void add(Key key, const QString& address);
    // The connection carried `peer`'s valid pair key. It stays pushable while the peer already
    // holds its share of proven connections, and takes a place that frees up later.
    void prove(Key key, const QString& peer);
    // The connection is gone; false for a key not (or no longer) held.
    bool remove(Key key);
    // Every connection that carried `peer`'s key, proven or beyond its share.
    std::vector<Key> ofPeer(const QString& peer) const;

    int size() const { return int(_unproven.size() + _proven.size()); }
    int unprovenCount() const { return int(_unproven.size()); }
    int provenCount() const { return int(_proven.size()); }

private:
    struct Unproven {
        Key key;
        QString address;
        QString peer; // set for a connection proven beyond its peer's share
    };
    struct Proven {
        Key key;
        QString peer;
    };

    int provenOf(const QString& peer) const;

    std::list<Unproven> _unproven; // oldest first
    std::vector<Proven> _proven;
};

} // namespace dorvo
