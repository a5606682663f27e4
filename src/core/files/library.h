#pragma once

#include "core/files/remote_files.h"
#include "core/records/peer.h"
#include "core/records/places.h"
#include "core/records/remote_entry.h"
#include "core/records/search_result.h"
#include "core/records/send_source.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class Dorvo;
class PcFiles;

// One side of the library screens: this PC (no peer) or a paired peer. The same operations for
// both, routed to this PC's shared-folder service or to the peer's through RemoteFiles.
//
// Cheap to copy and make: it holds only the controller, the peer and the peer's RemoteFiles.
// Start and await every call on the main thread. A task holds what it needs, so the Library may
// go away while its tasks run; the controller must outlive them.
//
// Failures reach the caller unchanged: DorvoException with the text to show ("Folders are still
// loading", "That folder is no longer shared" (404), "Nothing to send in there", "Pick a folder
// on the other device", or the peer's or the service's refusal); any other exception is shown
// as "Something went wrong". `preview` never fails.
class Library {
public:
    // Edges of the previews the screens ask for.
    static constexpr int cellEdge = 256;
    static constexpr int cardEdge = 360;

    // This PC's library.
    explicit Library(Dorvo& controller);
    // A peer's library; `peer` is the controller's record, so its address and presence stay
    // current. The controller must have started (its peer client exists).
    Library(Dorvo& controller, std::shared_ptr<Peer> peer);

    bool isLocal() const { return !_peer; }
    // None for this PC.
    const std::shared_ptr<Peer>& peer() const { return _peer; }
    // None for this PC.
    const std::optional<RemoteFiles>& remote() const { return _remote; }

    // Whether a delete on this side goes to a bin it can be restored from: always on this PC;
    // on a peer only when its platform is "windows".
    bool recycles() const;
    // Whether the side can be browsed now: always this PC; a peer only while it is online and
    // offered browsing in its last hello.
    bool online() const;

    // The shared places. This PC's: an empty list while its folders are still loading.
    QCoro::Task<std::vector<SharedRoot>> roots() const;
    // A folder's entries. This PC's: folders first, then files, each by name ignoring case;
    // a peer's in the order it sends.
    QCoro::Task<std::vector<RemoteEntry>> list(QString root, QString path) const;
    QCoro::Task<SearchResult> search(QString query) const;
    // The preview bytes of a picture or video file; none for folders, other files and any
    // failure.
    QCoro::Task<std::optional<QByteArray>> preview(RemoteEntry entry, int edge) const;
    // The local path of a file of this PC; none for a folder or a peer's entry. Throws the
    // service's refusal for a path it will not resolve.
    QCoro::Task<std::optional<QString>> materialize(RemoteEntry entry) const;
    // Opens a file of this PC with its default application; nothing for a folder or a peer's
    // entry. Throws when the file cannot be resolved.
    QCoro::Task<> open(RemoteEntry entry) const;

    // Carries items of this side into the folder (root, path) of `target`:
    // - copy or move within one device when `send` is false (`target` is then this side);
    // - with `send`, across devices: this PC sends to the peer (completing once the transfer
    //   has started), or the peer is asked to send them to this PC.
    // Gives the id of the transfer it started, if any. The files this PC sends are gathered on
    // a worker, counted in `gathering` when given; a gathering stopped by the user sends nothing
    // and fails with "Stopped gathering files — nothing was sent". A folder is never carried into
    // itself: that is refused (400) before anything is asked of either side.
    QCoro::Task<std::optional<QString>> deliver(std::vector<RemoteEntry> items, Library target, QString root,
                                                QString path, bool copy, bool send,
                                                std::shared_ptr<Gathering> gathering = nullptr) const;
    // Sends files from anywhere on this PC's disks (dropped from another program) to this peer:
    // into the folder (root, path), or into its inbox when `root` is "". A folder sends every
    // file below it. Completes once the transfer has started, with its id. The files are
    // gathered on a worker, counted in `gathering` when given; fails with "Stopped gathering
    // files — nothing was sent", with "Nothing to send in there" when no path names a file, and
    // with "Pick a folder on the other device" on this PC's own library.
    QCoro::Task<QString> sendFiles(QStringList paths, QString root, QString path,
                                   std::shared_ptr<Gathering> gathering = nullptr) const;
    QCoro::Task<> move(std::vector<RemoteEntry> items, QString root, QString path) const;
    QCoro::Task<> copy(std::vector<RemoteEntry> items, QString root, QString path) const;
    // To the bin where `recycles`, else for good ("delete" is a reserved word).
    QCoro::Task<> deleteItems(std::vector<RemoteEntry> items) const;
    // The item under its new name; none when the device renamed it but could not read it back
    // (a link to nothing, say).
    QCoro::Task<std::optional<RemoteEntry>> rename(RemoteEntry entry, QString name) const;
    // The new folder `name` inside (root, path); none as for rename.
    QCoro::Task<std::optional<RemoteEntry>> mkdir(QString root, QString path, QString name) const;

    // Folders first, then by lower-cased name, code unit by code unit.
    static void sortLocal(std::vector<RemoteEntry>& entries);

private:
    Dorvo* _controller;
    std::shared_ptr<Peer> _peer;
    std::optional<RemoteFiles> _remote;
};

} // namespace dorvo
