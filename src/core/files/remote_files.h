#pragma once

#include "core/records/peer.h"
#include "core/records/places.h"
#include "core/records/remote_entry.h"
#include "core/records/search_result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class PeerClient;
class RemoteThumbs;

// The shared folders of one paired peer, seen from this PC: its places, folders and search,
// thumbnails of its files, and the requests that make it pull, move, copy, delete, rename and
// create items.
//
// Cheap to make; everything worth keeping (the thumbnails) lives in RemoteThumbs. Start and
// await every call on the main thread. A task holds what it needs, so the RemoteFiles may go
// away while its tasks run; the PeerClient and the RemoteThumbs must outlive them.
//
// Failures: every call but `thumb` fails with the DorvoException of the peer's refusal (its
// message and status), PeerNetworkError when no reply came (away, refused, too slow), or
// std::invalid_argument for a reply that lacks a key or holds the wrong type.
class RemoteFiles {
public:
    using Seconds = std::chrono::seconds;
    static constexpr Seconds listLimit{20};
    static constexpr Seconds searchLimit{15};
    static constexpr Seconds thumbLimit{20};
    static constexpr Seconds pullLimit{30};
    static constexpr Seconds carryLimit{300}; // move and copy
    static constexpr Seconds deleteLimit{120};
    // roots, rename and mkdir use the client's default limit (8 s).

    // `peer` is read afresh on every call, so a new address is used at once.
    RemoteFiles(PeerClient& client, std::shared_ptr<const Peer> peer);
    RemoteFiles(PeerClient& client, std::shared_ptr<const Peer> peer, RemoteThumbs& thumbs);

    const Peer& peer() const { return *_peer; }

    // The time limit of one thumbnail request; tests shorten it.
    std::chrono::milliseconds thumbTimeout = thumbLimit;

    // GET /v1/fs/roots: the peer's places, id and name only (path empty).
    QCoro::Task<std::vector<SharedRoot>> roots() const;
    // GET /v1/fs/list: the folder's entries in the peer's order.
    QCoro::Task<std::vector<RemoteEntry>> list(QString root, QString path) const;
    // GET /v1/fs/search.
    QCoro::Task<SearchResult> search(QString query) const;
    // GET /v1/fs/thumb through the process-wide cache. Never fails: none when there is no
    // thumbnail or the peer could not be asked.
    QCoro::Task<std::optional<QByteArray>> thumb(RemoteEntry entry, int edge) const;
    // POST /v1/fs/pull: the peer sends the items to this PC, into `dest` (a folder of this PC's
    // shared places) or else the inbox. Gives the transfer's id.
    QCoro::Task<QString> pull(std::vector<RemoteEntry> items, std::optional<DropFolder> dest = std::nullopt) const;
    // POST /v1/fs/move and /v1/fs/copy: items of the peer into its folder (root, path).
    QCoro::Task<> move(std::vector<RemoteEntry> items, QString root, QString path) const;
    QCoro::Task<> copy(std::vector<RemoteEntry> items, QString root, QString path) const;
    // POST /v1/fs/delete ("delete" is a reserved word).
    QCoro::Task<> deleteItems(std::vector<RemoteEntry> items) const;
    // POST /v1/fs/rename: the item under its new name; none when the phone could not read it back.
    QCoro::Task<std::optional<RemoteEntry>> rename(RemoteEntry entry, QString name) const;
    // POST /v1/fs/mkdir: the new folder `name` inside (root, path); none as for rename.
    QCoro::Task<std::optional<RemoteEntry>> mkdir(QString root, QString path, QString name) const;

    // peer id | entry key | size | modified ms or "null" | edge
    static QString thumbKey(const QString& peerId, const RemoteEntry& entry, int edge);

private:
    PeerClient* _client;
    std::shared_ptr<const Peer> _peer;
    RemoteThumbs* _thumbs;
};

} // namespace dorvo
