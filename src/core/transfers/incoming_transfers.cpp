/*
 * Handles files a phone pushes here. An offer creates or revives an incoming transfer and answers
 * with the bytes already held for each file. Uploads find their file through target(), and a
 * confirm (done) hashes the complete part file, records it in the landing journal and moves it
 * into the inbox or a shared folder. FileListHold counts the requests that use a transfer's file
 * list, so a cancel or the end of the transfer frees that list only after the last of them leaves.
 * Confirming keeps a file in _confirming so a cancel leaves that file's part file to the running
 * confirm.
 */
#include "core/transfers/incoming_transfers.h"

#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/base/worker.h"
#include "core/transfers/inbox.h"
#include "core/transfers/landed_list.h"
#include "core/transfers/transfer_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace dorvo {
namespace {
const QString unknownTransfer = QStringLiteral("Unknown transfer");
const QString cancelledHere = QStringLiteral("Cancelled on this device");
const QString noTransferId = QStringLiteral("An offer needs a transfer id");
const QString tooManyWaiting = QStringLiteral("Too many files are waiting from this phone. Let a transfer finish first.");

// Marks a file as being confirmed for as long as it lives.
class Confirming {
public:
    // Registers the file by its address. In done() it is declared after the target, so it is
    // destroyed first and the address leaves the set before the target's FileListHold can let the
    // list go.
    Confirming(std::set<const TransferFile*>& confirming, const TransferFile& file)
        : _confirming(confirming), _file(&file)
    {
        _confirming.insert(_file);
    }
    // Runs on every exit from done(), throws included, so a failed confirm no longer shields its
    // part file from a later cancel.
    ~Confirming() { _confirming.erase(_file); }
    Confirming(const Confirming&) = delete;
    Confirming& operator=(const Confirming&) = delete;

private:
    std::set<const TransferFile*>& _confirming;
    const TransferFile* _file;
};

// Builds fresh rows that start at 0 bytes and not done. A missing or non-array "files", or an
// entry without a text id or name or an integer size, throws. Example:
// [{"id":"a","name":"x.txt","size":10}] gives one row of size 10 and bytes 0.
std::vector<TransferFile> offeredFiles(const Json& body)
{
    const auto files = body.find("files");
    if (files == body.end() || !files->is_array())
        throw std::invalid_argument("missing or invalid \"files\"");
    std::vector<TransferFile> offered;
    for (const auto& file : *files)
        offered.push_back(TransferFile{.id = requireText(file, "id"), .name = sanitizeName(requireText(file, "name")),
                                       .size = requireInteger(file, "size"), .bytes = 0, .done = false,
                                       .path = std::nullopt});
    return offered;
}

// The offer's files; many are read on a worker (each name is cleaned there).
QCoro::Task<std::vector<TransferFile>> filesOf(std::shared_ptr<const Json> body)
{
    const auto files = body->find("files");
    // Uses the same test that offeredFiles applies, so a missing or bad list takes the inline path
    // and throws there. The body is shared so the worker can still read it after this frame
    // suspends.
    const bool many = files != body->end() && files->is_array() && files->size() > Inbox::manyParts;
    auto reading = onWorkerWhen(many, [body] { return offeredFiles(*body); });
    co_return co_await reading;
}
} // namespace

FileListHold::FileListHold(std::shared_ptr<IncomingTransfer> transfer) : _transfer(std::move(transfer))
{
    // Paired with the decrement in the destructor; moving a hold transfers the count without
    // adding to it.
    ++_transfer->fileListHolds;
}

FileListHold::~FileListHold()
{
    if (!_transfer) // moved from
        return;
    // An active transfer keeps its list even with no holders, because later offers and uploads
    // still need it. The list goes only when the count reaches zero on a done or cancelled
    // transfer.
    const bool ended = _transfer->state == TransferState::done || _transfer->state == TransferState::cancelled;
    if (--_transfer->fileListHolds == 0 && ended)
        _transfer->letGoOfFiles();
}

IncomingTransfers::IncomingTransfers(TransferList& transfers, LandedList& landed, Links links, QObject* parent)
    : QObject(parent), _transfers(transfers), _landed(landed), _links(std::move(links))
{
}

QCoro::Task<Json> IncomingTransfers::offer(std::shared_ptr<Peer> peer, Json offerBody)
{
    // Shared with the worker that reads a large offer's files.
    const auto body = std::make_shared<const Json>(std::move(offerBody));
    // A missing or non-text transferId throws in requireText before the empty check is reached.
    const auto transferId = requireText(*body, "transferId");
    // Every later request finds the transfer by this id; an empty one would be shared by any
    // sender that lost its id.
    if (transferId.isEmpty())
        throw DorvoException(noTransferId, 400);
    // A repeated offer, for example after a reconnect, finds the existing transfer and just
    // reports offsets, so the phone can resume.
    auto transfer = _transfers.findIncoming(peer->id, transferId);
    if (!transfer) {
        // Counted before anything is made of them: a refused offer costs next to nothing.
        const auto offered = body->find("files");
        // Applies only to new transfers; a re-offer of an existing one is never refused. Example:
        // a phone with 99,990 open files offering 20 more reaches 100,010, which is over 100,000,
        // so the offer gets a 413.
        if (offered != body->end() && offered->is_array() && _openFiles(peer->id) + offered->size() > maxOpenFilesPerPeer)
            throw DorvoException(tooManyWaiting, 413);
        auto reading = filesOf(body);
        auto files = co_await reading;
        const auto dest = body->find("dest");
        auto resolving =
            _links.dropFolder(dest != body->end() && !dest->is_null() ? std::optional<Json>(*dest) : std::nullopt);
        const auto target = co_await resolving;
        // A second offer may have created the transfer while the destination was checked.
        transfer = _transfers.findIncoming(peer->id, transferId);
        if (!transfer) {
            // Runs before the transfer exists, so files that landed before a restart start out
            // done and report their full size.
            _markLanded(peer->id, transferId, files);
            transfer = std::make_shared<IncomingTransfer>(transferId, peer->id, std::move(files),
                                                          target ? target->dir : std::nullopt);
            transfer->saf = target ? target->saf : std::nullopt;
            _transfers.add(transfer);
            _transfers.trim();
            _links.publish(std::make_shared<TransferStarted>());
        }
    }
    if (transfer->state == TransferState::cancelled)
        throw DorvoException(cancelledHere, 410);
    // Answered from the journal without a hold, since there is no file list left to protect.
    if (transfer->filesLetGo())
        co_return Json{{"offsets", _landedOffsets(peer->id, transferId, *body)}};
    // Keeps the file list alive across the wait in _partLengths. A cancel during that wait marks
    // the transfer cancelled but cannot free the list.
    const FileListHold hold(transfer);
    const bool allDone = std::all_of(transfer->files.begin(), transfer->files.end(),
                                     [](const TransferFile& f) { return f.done; });
    // An empty file list never turns the transfer done here. A transfer that is already done is
    // not set back to sending.
    if (allDone && !transfer->files.empty())
        transfer->state = TransferState::done;
    else if (transfer->state != TransferState::done)
        transfer->state = TransferState::sending;
    transfer->lastActivity = now();

    auto measuring = _partLengths(transfer);
    const auto lengths = co_await measuring;
    // A cancel may have arrived while the part files were measured.
    if (transfer->state == TransferState::cancelled)
        throw DorvoException(cancelledHere, 410);
    JsonObjectBuilder offsets(transfer->files.size());
    for (size_t i = 0; i < transfer->files.size(); ++i) {
        auto& file = transfer->files[i];
        // Example: a file of size 100 with 40 bytes in its part file reports 40. A done file of
        // size 100 reports 100 whatever its part length.
        if (!file.done)
            file.bytes = lengths[i];
        offsets.add(file.id.toStdString(), file.done ? file.size : file.bytes);
    }
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
    co_return Json{{"offsets", offsets.take()}};
}

// The lambda captures plain copies of the ids, so the worker never touches the transfer. A nullopt
// slot keeps each length at its file's index, and those slots read as 0.
QCoro::Task<std::vector<qint64>> IncomingTransfers::_partLengths(std::shared_ptr<IncomingTransfer> transfer) const
{
    std::vector<std::optional<QString>> pending; // the ids of the files not done, in order
    pending.reserve(transfer->files.size());
    for (const auto& file : transfer->files)
        pending.push_back(file.done ? std::nullopt : std::optional(file.id));
    const auto measure = [partsDir = _links.inbox->partsDir(), peerId = transfer->peerId,
                          transferId = transfer->transferId, pending = std::move(pending)] {
        std::vector<qint64> lengths;
        lengths.reserve(pending.size());
        for (const auto& fileId : pending)
            lengths.push_back(fileId ? Inbox::heldIn(Inbox::partIn(partsDir, peerId, transferId, *fileId)) : 0);
        return lengths;
    };
    // A few files are looked up at once; many would hold up every other request.
    auto measuring = onWorkerWhen(transfer->files.size() > Inbox::manyParts, std::move(measure));
    co_return co_await measuring;
}

// Leaves out every offered file the journal lacks or holds without a size, as well as any entry
// that is not an object with an id. With no journal at all, the offsets are empty.
Json IncomingTransfers::_landedOffsets(const QString& peerId, const QString& transferId, const Json& body) const
{
    const auto files = body.find("files");
    if (!_links.journal || files == body.end() || !files->is_array())
        return Json::object();
    JsonObjectBuilder offsets(files->size());
    for (const auto& file : *files) {
        const auto id = file.is_object() ? textIfPresent(file, "id") : std::nullopt;
        if (const auto size = id ? _links.journal->sizeOf(peerId, transferId, *id) : std::nullopt)
            offsets.add(id->toStdString(), *size);
    }
    return offsets.take();
}

void IncomingTransfers::_markLanded(const QString& peerId, const QString& transferId,
                                    std::vector<TransferFile>& files) const
{
    // Without a journal, nothing can be known about earlier landings, so every file starts undone.
    if (!_links.journal)
        return;
    for (auto& file : files) {
        // The part file goes only by landing (or a cancel, which no phone follows with an offer).
        if (_links.journal->contains(peerId, transferId, file.id)
            && !QFile::exists(_links.inbox->part(peerId, transferId, file.id))) {
            file.done = true;
            file.bytes = file.size;
        }
    }
}

// Counts every file, done or not, of the peer's incoming transfers that report active().
size_t IncomingTransfers::_openFiles(const QString& peerId) const
{
    size_t count = 0;
    for (const auto& transfer : _transfers.transfers()) {
        if (transfer->peerId == peerId && transfer->active() && std::dynamic_pointer_cast<IncomingTransfer>(transfer))
            count += transfer->files.size();
    }
    return count;
}

// An unknown transfer and an unknown file both give the same 404. The returned pointer aims into
// the transfer's file list, which the target's own hold keeps alive.
IncomingTarget IncomingTransfers::target(const QString& peerId, const QString& transferId, const QString& fileId)
{
    const auto transfer = _transfers.findIncoming(peerId, transferId);
    if (!transfer)
        throw DorvoException(unknownTransfer, 404);
    if (transfer->state == TransferState::cancelled)
        throw DorvoException(cancelledHere, 410);
    const auto file = std::find_if(transfer->files.begin(), transfer->files.end(),
                                   [&fileId](const TransferFile& f) { return f.id == fileId; });
    if (file == transfer->files.end())
        throw DorvoException(unknownTransfer, 404);
    return {transfer, &*file, _links.inbox->part(peerId, transferId, fileId), FileListHold(transfer)};
}

QCoro::Task<Json> IncomingTransfers::done(std::shared_ptr<Peer> peer, QString transferId, QString fileId, QString sha256)
{
    // A confirm repeated after its transfer ended and let the files go: the journal remembers.
    if (const auto ended = _transfers.findIncoming(peer->id, transferId);
        ended && ended->filesLetGo() && ended->state == TransferState::done && _links.journal
        && _links.journal->contains(peer->id, transferId, fileId))
        co_return Json{{"ok", true}};
    const auto target = this->target(peer->id, transferId, fileId);
    auto& file = *target.file;
    const auto& transfer = target.transfer;
    // A repeated confirm for a file that already landed is answered ok again.
    if (file.done)
        co_return Json{{"ok", true}};

    // A file of zero length may never get an upload, so an empty part file is made for the length
    // check, the hashing and the move.
    if (file.size == 0 && !QFile::exists(target.part)) {
        QDir().mkpath(QFileInfo(target.part).path());
        QFile(target.part).open(QIODevice::WriteOnly);
    }
    // Example: a file of size 100 whose part file holds 60 bytes is refused with 409.
    if (Inbox::lengthOf(target.part) != file.size)
        throw DorvoException(QStringLiteral("Incomplete"), 409);

    transfer->state = TransferState::verifying;
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
    const Confirming confirmingFile(_confirming, file);
    // A cancel may come while the digest is taken or the file is moved: the cancel wins.
    const auto refuseIfCancelled = [&] {
        if (transfer->state != TransferState::cancelled)
            return;
        _links.inbox->discard(transfer->peerId, transferId, fileId);
        throw DorvoException(cancelledHere, 410);
    };
    auto hashing = _links.inbox->digestOf(target.part, file.size);
    QString digest;
    try {
        // If hashing fails and a cancel came meanwhile, the part file is discarded and the 410
        // replaces the hashing error.
        digest = co_await hashing;
    } catch (...) {
        refuseIfCancelled();
        throw;
    }
    refuseIfCancelled();
    // The part file is dropped and bytes reset, so the next offer reports offset 0 and the phone
    // sends the file from the start.
    if (digest != sha256) {
        _links.inbox->discard(transfer->peerId, transferId, fileId);
        file.bytes = 0;
        transfer->state = TransferState::retrying;
        _transfers.noteChanged(transfer);
        throw DorvoException(QStringLiteral("Checksum mismatch"), 422);
    }

    // The entry is made durable before the move, while the part file's data goes to the disk:
    // after a crash at any point from here on, a re-offer finds either the part file (not landed
    // yet) or the entry without it (landed). From the entry on the file lands even if a cancel
    // comes meanwhile, as during the move.
    const auto landedBefore = _links.journal->landedAt(peer->id, transferId, fileId);
    // landedBefore and the entry both take the destination an earlier, interrupted landing
    // recorded, so a repeat lands the file where that one put it.
    const auto entry = _links.journal->entryFor(peer->id, transferId, fileId, file.size);
    // Shared and atomic so that the flag set inside the landing callback is seen here once the
    // await returns or throws.
    const auto recorded = std::make_shared<std::atomic_bool>(false);
    auto landing = _links.inbox->finalizeAfter(
        [entry, recorded] {
            entry.write();
            *recorded = true;
        },
        target.part, file.name, _landingFolder(*transfer, file), landedBefore,
        _links.journal->targetNote(peer->id, transferId, fileId, file.size));
    QString finalPath;
    try {
        finalPath = co_await landing;
    } catch (...) {
        // If the entry reached the disk, the in-memory journal learns it; if not, the next entry
        // starts on a fresh line, since a failed write may have left part of a line.
        if (*recorded)
            _links.journal->written(entry);
        else
            _links.journal->notWritten();
        refuseIfCancelled();
        throw;
    }
    // Adds the entry to the journal's in-memory map, so contains() and the early answer in done()
    // find this file from now on.
    _links.journal->written(entry);
    file.path = finalPath;
    file.done = true;
    file.bytes = file.size;

    auto landedFile = std::make_shared<LandedFile>(LandedFile{.name = QFileInfo(finalPath).fileName(), .path = finalPath,
                                                              .size = file.size, .from = peer->name, .out = false,
                                                              .at = now()});
    _landed.add({landedFile});
    _links.publish(std::make_shared<FilesLanded>(transfer, std::vector{landedFile}));
    // The landed row and event are already published, and the 410 still tells the phone its
    // transfer is cancelled.
    if (transfer->state == TransferState::cancelled) { // the file landed before the cancel came: it stays
        _transfers.noteChanged(transfer);
        Q_EMIT changed();
        throw DorvoException(cancelledHere, 410);
    }
    const bool allDone = std::all_of(transfer->files.begin(), transfer->files.end(),
                                     [](const TransferFile& f) { return f.done; });
    // A transfer that is not yet complete goes back to sending, leaving the verifying state.
    transfer->state = allDone ? TransferState::done : TransferState::sending;
    if (allDone)
        _links.publish(std::make_shared<TransferFinished>(transfer));
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
    co_return Json{{"ok", true}};
}

// With no peer given, the first incoming transfer with that id is cancelled, whichever peer sent
// it, and only that one.
void IncomingTransfers::cancel(const Peer* peer, const QString& transferId)
{
    for (const auto& transfer : _transfers.transfers()) {
        auto incoming = std::dynamic_pointer_cast<IncomingTransfer>(transfer);
        if (!incoming || incoming->transferId != transferId || (peer && incoming->peerId != peer->id))
            continue;
        incoming->state = TransferState::cancelled;
        std::vector<QString> unfinished;
        for (const auto& file : incoming->files) {
            // Done files have no part file left, and files being confirmed keep theirs for the
            // confirm to land or discard.
            if (!file.done && !_confirming.contains(&file))
                unfinished.push_back(file.id);
        }
        _links.inbox->discardAll(incoming->peerId, incoming->transferId, std::move(unfinished));
        // While requests still hold the list, the last FileListHold to be destroyed lets it go
        // instead.
        if (incoming->fileListHolds == 0)
            incoming->letGoOfFiles();
        _transfers.noteChanged(incoming);
        Q_EMIT changed();
        return;
    }
}

void IncomingTransfers::uploadEnded(const IncomingTarget& target)
{
    // Files already done and files whose confirm is running keep their part files here too.
    if (target.transfer->state == TransferState::cancelled && !target.file->done && !_confirming.contains(target.file))
        _links.inbox->discard(target.transfer->peerId, target.transfer->transferId, target.file->id);
}

std::optional<QString> IncomingTransfers::_landingFolder(const IncomingTransfer& transfer, const TransferFile& file) const
{
    // A transfer without a folder lands in the inbox. If no stillTakesInto check is set, the
    // offer's folder is kept without checking.
    if (!transfer.dir || !_links.stillTakesInto || _links.stillTakesInto(*transfer.dir))
        return transfer.dir;
    logLine(QStringLiteral("Dorvo: ") + *transfer.dir + QStringLiteral(" no longer takes files; ") + file.name
            + QStringLiteral(" lands in the inbox"));
    return std::nullopt;
}

// ---- A full disk ----

QString IncomingTransfers::diskFullMessage()
{
    return QStringLiteral("The computer's disk is full");
}

void IncomingTransfers::diskFull(const IncomingTarget& target)
{
    const auto& transfer = target.transfer;
    // The error text doubles as a flag, so listeners hear of a full disk only once until wrote()
    // clears it. A cancelled transfer is left alone.
    if (transfer->state == TransferState::cancelled || transfer->error == diskFullMessage())
        return;
    transfer->state = TransferState::retrying;
    transfer->error = diskFullMessage();
    logLine(QStringLiteral("Dorvo: the disk is full; ") + target.file->name + QStringLiteral(" waits for space"));
    _links.publish(std::make_shared<DiskFull>(transfer));
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
}

void IncomingTransfers::wrote(const IncomingTarget& target)
{
    const auto& transfer = target.transfer;
    // Any error other than the disk-full message stays, and so does its state.
    if (transfer->error != diskFullMessage())
        return;
    transfer->error.reset();
    // Only a transfer that is retrying goes back to sending; other states are kept.
    if (transfer->state == TransferState::retrying)
        transfer->state = TransferState::sending;
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
}

} // namespace dorvo
