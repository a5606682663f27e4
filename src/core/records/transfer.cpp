/*
 * Tracks a transfer's files and derives totals, progress and speed from them. After
 * `letGoOfFiles`, the totals are frozen in `_ended` and the file lists are released. Every total
 * getter reads `_ended` first, so the figures stay the same once the files are gone. The outgoing
 * kind also releases its sources and its cancel hook. The incoming kind keeps its target folder.
 */
#include "core/records/transfer.h"

#include <algorithm>
#include <numeric>

namespace dorvo {

QString stateName(TransferState state)
{
    switch (state) {
    case TransferState::queued: return QStringLiteral("queued");
    case TransferState::sending: return QStringLiteral("sending");
    case TransferState::retrying: return QStringLiteral("retrying");
    case TransferState::verifying: return QStringLiteral("verifying");
    case TransferState::done: return QStringLiteral("done");
    case TransferState::failed: return QStringLiteral("failed");
    case TransferState::cancelled: return QStringLiteral("cancelled");
    }
    // Reached only for a value outside the enum; it gives an empty name.
    return {};
}

Transfer::Transfer(QString id, QString peer, std::vector<TransferFile> transferFiles)
    : transferId(std::move(id)), peerId(std::move(peer)), files(std::move(transferFiles))
{
}

qint64 Transfer::totalBytes() const
{
    if (_ended)
        return _ended->totalBytes;
    return std::accumulate(files.begin(), files.end(), qint64(0),
                           [](qint64 sum, const TransferFile& f) { return sum + f.size; });
}

qint64 Transfer::doneBytes() const
{
    if (_ended)
        return _ended->doneBytes;
    return std::accumulate(files.begin(), files.end(), qint64(0),
                           [](qint64 sum, const TransferFile& f) { return sum + f.bytes; });
}

double Transfer::progress() const
{
    // 250 of 1000 bytes gives 0.25. With a total of 0, a done transfer shows 1.0 and any other
    // state shows 0.0.
    if (const auto total = totalBytes(); total != 0)
        return double(doneBytes()) / double(total);
    return state == TransferState::done ? 1.0 : 0.0;
}

bool Transfer::active() const
{
    switch (state) {
    case TransferState::queued:
    case TransferState::sending:
    case TransferState::retrying:
    case TransferState::verifying:
        return true;
    default:
        return false;
    }
}

// The first unfinished file, or nullptr when all are done or none remain. The pointer is into
// `files`, so it is invalid after `letGoOfFiles` or any change to the vector.
TransferFile* Transfer::current()
{
    const auto found = std::find_if(files.begin(), files.end(), [](const TransferFile& f) { return !f.done; });
    return found == files.end() ? nullptr : &*found;
}

size_t Transfer::fileCount() const
{
    return _ended ? _ended->fileCount : files.size();
}

size_t Transfer::filesDone() const
{
    if (_ended)
        return _ended->filesDone;
    return size_t(std::count_if(files.begin(), files.end(), [](const TransferFile& f) { return f.done; }));
}

QString Transfer::shownFile() const
{
    if (_ended)
        return _ended->shownFile;
    const auto found = std::find_if(files.begin(), files.end(), [](const TransferFile& f) { return !f.done; });
    if (found != files.end())
        return found->name;
    // When every file is done, the last one's name is shown; with no files the name is empty.
    return files.empty() ? QString() : files.back().name;
}

void Transfer::letGoOfFiles()
{
    if (_ended)
        return;
    // The snapshot must be taken before the swap, while `_ended` is still unset, because the
    // getters then compute from `files`.
    _ended = Ended{.fileCount = fileCount(), .filesDone = filesDone(), .totalBytes = totalBytes(),
                   .doneBytes = doneBytes(), .shownFile = shownFile()};
    // Swapping with an empty vector releases the storage, which `clear` would keep.
    std::vector<TransferFile>().swap(files);
}

void Transfer::sampleSpeed(Micros elapsed)
{
    constexpr qint64 ceiling = qint64(1) << 40;
    const auto done = doneBytes();
    // A fall in `doneBytes` counts as 0 and a jump counts as at most 2^40 bytes.
    const auto delta = std::clamp(done - lastBytes, qint64(0), ceiling);
    lastBytes = done;
    // For example, 3,000,000 new bytes in 500,000 µs gives 6,000,000 B/s. If the previous speed
    // was 4,000,000, the result is 0.7·4e6 + 0.3·6e6 = 4,600,000. A speed of 0 takes the first
    // sample as it is.
    const double instant = double(delta) / (double(elapsed.count()) / 1'000'000.0);
    speed = speed == 0 ? instant : 0.7 * speed + 0.3 * instant;
}

namespace {
std::vector<TransferFile> filesOf(const std::vector<SendSource>& sources)
{
    std::vector<TransferFile> files;
    files.reserve(sources.size());
    // File ids are the positions as text: "0", "1" and so on, matching the order of `sources`.
    for (size_t i = 0; i < sources.size(); ++i)
        files.push_back(TransferFile{.id = QString::number(i), .name = sources[i].name, .size = sources[i].size,
                                   .bytes = 0, .done = false, .path = std::nullopt});
    return files;
}
} // namespace

OutgoingTransfer::OutgoingTransfer(QString id, QString peer, std::vector<SendSource> sendSources,
                                   std::optional<DropFolder> destination)
    : Transfer(std::move(id), std::move(peer), filesOf(sendSources)),
      sources(std::move(sendSources)),
      dest(std::move(destination))
{
}

void OutgoingTransfer::letGoOfFiles()
{
    // The base freezes the totals first; then the sources and the cancel hook are released.
    Transfer::letGoOfFiles();
    std::vector<SendSource>().swap(sources);
    onCancel = nullptr;
}

IncomingTransfer::IncomingTransfer(QString id, QString peer, std::vector<TransferFile> transferFiles,
                                   std::optional<QString> folder)
    : Transfer(std::move(id), std::move(peer), std::move(transferFiles)), dir(std::move(folder))
{
}

} // namespace dorvo
