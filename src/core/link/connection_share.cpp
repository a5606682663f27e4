/*
 * Keeps two lists, unproven connections oldest first and proven ones, and moves connections
 * between them. makeRoom only plans evictions and changes nothing, so the owner closes the named
 * connections and calls remove before add. Every limit below 1 counts as 1.
 */
#include "core/link/connection_share.h"

#include <algorithm>

namespace dorvo {

std::optional<std::vector<ConnectionShare::Key>> ConnectionShare::makeRoom(const QString& address) const
{
    std::vector<Key> leaving;
    const auto staying = [&leaving](const Unproven& c) {
        return std::find(leaving.begin(), leaving.end(), c.key) == leaving.end();
    };
    // Marks the oldest unproven connection that matches and is not already marked; returns false
    // when none is left.
    const auto evictOldest = [&](auto&& matches) {
        const auto found = std::find_if(_unproven.begin(), _unproven.end(),
                                        [&](const Unproven& c) { return staying(c) && matches(c); });
        if (found == _unproven.end())
            return false;
        leaving.push_back(found->key);
        return true;
    };
    const auto sameAddress = [&address](const Unproven& c) { return c.address == address; };
    const auto any = [](const Unproven&) { return true; };

    const auto fromAddress = std::count_if(_unproven.begin(), _unproven.end(), sameAddress);
    // The checks run in order, each counting the connections already marked. Example with the
    // default limits: 30 unproven, 34 proven, 3 of them from `address`. The first two checks pass,
    // and the third finds 64 of 64 slots taken, so one connection, the oldest unproven, is named.
    if (fromAddress >= std::max(limits.unprovenPerAddress, 1))
        evictOldest(sameAddress);
    if (int(_unproven.size() - leaving.size()) >= std::max(limits.unproven, 1))
        evictOldest(any);
    // Only unproven connections can be named, so when proven ones fill every slot no room can be
    // made.
    if (size() - int(leaving.size()) >= std::max(limits.total, 1) && !evictOldest(any))
        return std::nullopt;
    return leaving;
}

void ConnectionShare::add(Key key, const QString& address)
{
    _unproven.push_back({key, address});
}

int ConnectionShare::provenOf(const QString& peer) const
{
    return int(std::count_if(_proven.begin(), _proven.end(), [&peer](const Proven& c) { return c.peer == peer; }));
}

void ConnectionShare::prove(Key key, const QString& peer)
{
    const auto found = std::find_if(_unproven.begin(), _unproven.end(), [key](const Unproven& c) { return c.key == key; });
    if (found == _unproven.end())
        return;
    // At its share, the connection stays in the unproven list, where eviction can still reach it.
    // The peer recorded here lets remove promote it later.
    if (provenOf(peer) >= std::max(limits.provenPerPeer, 1)) {
        found->peer = peer;
        return;
    }
    _unproven.erase(found);
    _proven.push_back({key, peer});
}

bool ConnectionShare::remove(Key key)
{
    const auto unproven = std::find_if(_unproven.begin(), _unproven.end(), [key](const Unproven& c) { return c.key == key; });
    if (unproven != _unproven.end()) {
        _unproven.erase(unproven);
        return true;
    }
    const auto proven = std::find_if(_proven.begin(), _proven.end(), [key](const Proven& c) { return c.key == key; });
    if (proven == _proven.end())
        return false;
    const auto peer = proven->peer;
    _proven.erase(proven);
    // The peer's oldest connection beyond its share takes the freed place.
    const auto waiting = std::find_if(_unproven.begin(), _unproven.end(), [&peer](const Unproven& c) { return c.peer == peer; });
    if (waiting != _unproven.end()) {
        _proven.push_back({waiting->key, peer});
        _unproven.erase(waiting);
    }
    return true;
}

std::vector<ConnectionShare::Key> ConnectionShare::ofPeer(const QString& peer) const
{
    std::vector<Key> keys;
    for (const auto& c : _proven)
        if (c.peer == peer)
            keys.push_back(c.key);
    // The empty check keeps ordinary unproven connections out even when `peer` is empty.
    for (const auto& c : _unproven)
        if (!c.peer.isEmpty() && c.peer == peer)
            keys.push_back(c.key);
    return keys;
}

} // namespace dorvo
