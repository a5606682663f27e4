#pragma once

#include "core/base/json_fields.h"
#include "core/files/pc_files.h"
#include "core/records/events.h"
#include "core/records/peer.h"
#include "core/records/transfer.h"
#include "core/transfers/landing_journal.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace dorvo {

class Inbox;
class LandedList;
class TransferList;

// Keeps an incoming transfer's file list for as long as it lives. Every request that works on
// the list across a wait takes one; the last to leave a done or cancelled transfer lets the list
// go, so a file another request points at is never freed under it. Event-loop thread only.
class FileListHold {
public:
    explicit FileListHold(std::shared_ptr<IncomingTransfer> transfer);
    ~FileListHold();
    FileListHold(FileListHold&& other) noexcept = default;
    FileListHold& operator=(FileListHold&&) = delete;
    FileListHold(const FileListHold&) = delete;
    FileListHold& operator=(const FileListHold&) = delete;

private:
    std::shared_ptr<IncomingTransfer> _transfer;
};

// What one upload or confirm request is about: the transfer, its file and the file's part file.
// The file stays valid while the target lives.
struct IncomingTarget {
    std::shared_ptr<IncomingTransfer> transfer;
    TransferFile* file;
    QString part;
    FileListHold hold;
};

// Files a peer sends here: offers, the part files they grow in, and their landing in the inbox
// or a shared folder once their digest checks out.
class IncomingTransfers : public QObject {
    Q_OBJECT

public:
    struct Links {
        // The owner's inbox, filled in when it starts.
        std::optional<Inbox>& inbox;
        // What was about to land, across restarts; filled in with the inbox.
        std::optional<LandingJournal>& journal;
        // The folder an offer's "dest" names, or none for the inbox. Throws a 403 refusal when
        // this PC does not take files into its shared folders.
        std::function<QCoro::Task<std::optional<FsDestination>>(std::optional<Json>)> dropFolder;
        // Whether files may still land in a folder `dropFolder` gave earlier (the folder may have
        // stopped being shared, or browsing been turned off, since the offer).
        std::function<bool(const QString& dir)> stillTakesInto;
        // Queues an event for the owner's listeners.
        std::function<void(DorvoEventPtr)> publish;
    };

    // How many files the open transfers of one phone may hold in all: every file is kept in memory
    // and looked up on disk at each offer until its transfer ends.
    static constexpr size_t maxOpenFilesPerPeer = 100'000;

    IncomingTransfers(TransferList& transfers, LandedList& landed, Links links, QObject* parent = nullptr);

    // Answers an offer: creates or revives the transfer and tells the offsets held. A new transfer
    // that would take the phone's open files beyond the limit is refused with 413. A done
    // transfer whose files were let go answers from the landing journal.
    QCoro::Task<Json> offer(std::shared_ptr<Peer> peer, Json body);
    // The transfer, file and part file a request names. Throws 404 and 410 refusals.
    IncomingTarget target(const QString& peerId, const QString& transferId, const QString& fileId);
    // Checks a complete file against its digest and lands it; a file that landed already is
    // confirmed again.
    QCoro::Task<Json> done(std::shared_ptr<Peer> peer, QString transferId, QString fileId, QString sha256);
    // Stops a transfer (of that peer, when one is given), drops its part files and, once no
    // request works on it, its file list.
    void cancel(const Peer* peer, const QString& transferId);
    // An upload of the target's file ended. When its transfer was cancelled meanwhile, the part
    // file goes: the upload may have made it after the cancel dropped the transfer's part files.
    void uploadEnded(const IncomingTarget& target);

    // ---- A full disk ----

    // What the phone and the transfer's row are told.
    static QString diskFullMessage();
    // The disk took no more of the target's file: the transfer waits for space (its part file
    // stays), its row says why, and listeners hear it once until bytes move again.
    void diskFull(const IncomingTarget& target);
    // Bytes of the target's file reached the disk: a wait for space is over.
    void wrote(const IncomingTarget& target);

Q_SIGNALS:
    // A transfer changed; readers rebuild what they show.
    void changed();

private:
    // The lengths of the transfer's part files, in the order of its files (0 for files done or
    // not started); many are looked up on a worker.
    QCoro::Task<std::vector<qint64>> _partLengths(std::shared_ptr<IncomingTransfer> transfer) const;
    // The offsets of a done transfer whose files were let go: the landed size of every offered
    // file the journal holds.
    Json _landedOffsets(const QString& peerId, const QString& transferId, const Json& body) const;
    // Marks the files that landed before a restart as done, from the journal.
    void _markLanded(const QString& peerId, const QString& transferId, std::vector<TransferFile>& files) const;
    // The folder the file lands in: the transfer's, unless it is no longer one that takes files,
    // then the inbox (none).
    std::optional<QString> _landingFolder(const IncomingTransfer& transfer, const TransferFile& file) const;
    // The files of the peer's incoming transfers that have not ended.
    size_t _openFiles(const QString& peerId) const;

    TransferList& _transfers;
    LandedList& _landed;
    Links _links;
    // Files whose confirm is hashing or landing them right now. A cancel leaves their part
    // files to that confirm: moving a part file into place must not find it gone halfway.
    std::set<const TransferFile*> _confirming;
};

} // namespace dorvo
