#include "core/transfers/outgoing_transfers.h"

#include "core/base/detached.h"
#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/link/peer_client.h"
#include "core/base/random_token.h"
#include "core/files/pc_files.h"
#include "core/transfers/landed_list.h"
#include "core/transfers/transfer_list.h"
#include "core/transfers/upload_body.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <numeric>
#include <unordered_map>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

constexpr int maxFailuresInARow = 40;
const QString unreachable = QStringLiteral(" could not be reached");
const QString waitingForPeer = QStringLiteral(" is not answering — waiting for it");

Json offerOf(const OutgoingTransfer& transfer)
{
    Json files = Json::array();
    for (const auto& file : transfer.files)
        files.push_back(Json{{"id", jsonText(file.id)}, {"name", jsonText(file.name)}, {"size", file.size}});
    Json offer{{"transferId", jsonText(transfer.transferId)}, {"files", files}};
    if (transfer.dest)
        offer["dest"] = transfer.dest->toJson();
    return offer;
}

// The offsets a reply to an offer names, by file id. Read once: looking up a member of an
// ordered_json object walks all of them.
std::unordered_map<std::string, qint64> offsetsIn(const Json& reply)
{
    std::unordered_map<std::string, qint64> offsets;
    const auto named = reply.find("offsets");
    if (named == reply.end() || !named->is_object())
        return offsets;
    offsets.reserve(named->size());
    for (const auto& [id, offset] : named->items()) {
        if (offset.is_number_integer())
            offsets.emplace(id, offset.get<qint64>());
    }
    return offsets;
}

qint64 offsetOf(const std::unordered_map<std::string, qint64>& offsets, const QString& fileId)
{
    const auto offset = offsets.find(fileId.toStdString());
    return offset == offsets.end() ? 0 : offset->second;
}

// A file to send could not be opened: gone, unreadable, or a folder now. Waiting does not bring
// it back, so the send ends at once with the file named; retrying it for minutes ended with the
// phone blamed once it went to sleep meanwhile.
class UnreadableFile : public DorvoException {
public:
    using DorvoException::DorvoException;
};

bool isUnreadable(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UnreadableFile&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The source of a file, open for reading; throws UnreadableFile with the file's name.
std::unique_ptr<QIODevice> openSource(const SendSource& source, const QString& name)
{
    std::unique_ptr<QIODevice> device;
    QString reason;
    try {
        device = source.open();
    } catch (const std::exception& error) {
        reason = QString::fromStdString(error.what());
    }
    if (device && !device->isOpen() && !device->open(QIODevice::ReadOnly))
        reason = device->errorString();
    if (!device || !device->isOpen()) {
        logLine(QStringLiteral("Dorvo: could not read ") + name + QStringLiteral(": ") + reason);
        throw UnreadableFile(name + QStringLiteral(" could not be read"));
    }
    return device;
}

// The connection failed or timed out: nothing came back from the peer.
bool isNetworkFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PeerNetworkError& e) {
        return e.kind() != PeerNetworkError::Kind::tls;
    } catch (...) {
        return false;
    }
}

// Waits for the confirm on its way, if there is one, and throws what it throws; a file confirmed
// ends the run of failures.
QCoro::Task<> settleConfirm(std::optional<QCoro::Task<>>& confirming, int& failures)
{
    if (!confirming)
        co_return;
    auto previous = std::move(*confirming);
    confirming.reset();
    co_await previous;
    failures = 0;
}

std::optional<int> statusOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DorvoException& e) {
        return e.status();
    } catch (...) {
        return std::nullopt;
    }
}
} // namespace

OutgoingTransfers::OutgoingTransfers(TransferList& transfers, LandedList& landed, Links links, QObject* parent)
    : QObject(parent), _transfers(transfers), _landed(landed), _links(std::move(links))
{
}

std::shared_ptr<OutgoingTransfer> OutgoingTransfers::send(std::shared_ptr<Peer> peer, std::vector<SendSource> sources,
                                                          std::optional<DropFolder> dest)
{
    auto transfer = std::make_shared<OutgoingTransfer>(randomToken(9), peer->id, std::move(sources), std::move(dest));
    _transfers.add(transfer);
    _transfers.trim();
    _links.publish(std::make_shared<TransferStarted>());
    Q_EMIT changed();
    startDetached(_run(transfer, peer));
    return transfer;
}

QCoro::Task<> OutgoingTransfers::_run(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer)
{
    // Nothing reads the files once the run ends, whichever way it ends.
    const auto letGo = qScopeGuard([transfer] { transfer->letGoOfFiles(); });
    int failures = 0;
    Time waitingSince = now();
    while (!transfer->cancelled) {
        std::exception_ptr failure;
        try {
            auto attempt = _attempt(transfer, peer, failures);
            if (co_await attempt || transfer->cancelled)
                co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (transfer->cancelled)
            break;
        if (failures == 0) // a file went through in the failed attempt
            waitingSince = now();
        auto settling = _settleFailure(transfer, peer, failure, ++failures, waitingSince);
        if (co_await settling)
            co_return;
    }
    transfer->state = TransferState::cancelled;
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
}

QCoro::Task<bool> OutgoingTransfers::_attempt(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer,
                                              int& failures)
{
    transfer->state = TransferState::sending;
    transfer->error.reset();
    // Every awaited task is made in a statement of its own: GCC 12 destroys temporaries of a
    // co_await expression twice.
    auto offering =
        _links.client->peerRequest(*peer, QStringLiteral("POST"), QStringLiteral("/v1/offer"), offerOf(*transfer));
    const auto reply = co_await offering;
    const auto offsets = offsetsIn(reply);
    // A file's confirm travels while the next file uploads, so that the peer lands one file
    // while the next one's bytes come: one upload and one confirm at a time, each confirm
    // settled before the next starts.
    std::optional<QCoro::Task<>> confirming;
    for (size_t i = 0; i < transfer->files.size(); ++i) {
        auto& file = transfer->files[i];
        if (file.done)
            continue;
        auto uploading = _upload(transfer, peer, i, offsetOf(offsets, file.id));
        QString digest;
        std::exception_ptr uploadFailure;
        try {
            digest = co_await uploading;
        } catch (...) {
            uploadFailure = std::current_exception(); // the file before still counts as sent once confirmed
        }
        auto settlingPrevious = settleConfirm(confirming, failures);
        co_await settlingPrevious;
        if (uploadFailure)
            std::rethrow_exception(uploadFailure);
        if (transfer->cancelled)
            co_return true;
        confirming.emplace(_confirm(transfer, peer, i, digest));
    }
    auto settlingLast = settleConfirm(confirming, failures);
    co_await settlingLast;
    transfer->state = TransferState::done;
    std::vector<std::shared_ptr<LandedFile>> sent;
    for (const auto& file : transfer->files)
        sent.push_back(std::make_shared<LandedFile>(
            LandedFile{.name = file.name, .path = std::nullopt, .size = file.size, .from = peer->name, .out = true,
                       .at = now()}));
    _landed.add(sent);
    _finish(transfer);
    co_return true;
}

QCoro::Task<> OutgoingTransfers::_confirm(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer,
                                          size_t index, QString digest)
{
    auto& file = transfer->files[index];
    const Json confirm{{"transferId", jsonText(transfer->transferId)}, {"fileId", jsonText(file.id)},
                       {"sha256", jsonText(digest)}};
    auto confirming = _links.client->peerRequest(*peer, QStringLiteral("POST"), QStringLiteral("/v1/done"), confirm,
                                                 std::nullopt, {}, 600s);
    co_await confirming;
    file.done = true;
    file.bytes = file.size;
}

QCoro::Task<bool> OutgoingTransfers::_settleFailure(std::shared_ptr<OutgoingTransfer> transfer,
                                                    std::shared_ptr<Peer> peer, std::exception_ptr failure,
                                                    int failures, Time waitingSince)
{
    if (isUnreadable(failure)) {
        transfer->state = TransferState::failed;
        transfer->error = describe(failure);
        _finish(transfer);
        // The phone waits no longer for the files it was offered.
        startDetached(_tellCancelled(peer, transfer->transferId));
        co_return true;
    }
    const auto status = statusOf(failure);
    if (status == 401 || status == 403) {
        transfer->state = TransferState::failed;
        transfer->error = status == 401 ? QStringLiteral("Not paired with ") + peer->name + QStringLiteral(" anymore")
                                        : errorText(failure);
        _finish(transfer);
        co_return true;
    }
    if (status == 410) {
        transfer->state = TransferState::cancelled;
        transfer->error = QStringLiteral("Stopped on ") + peer->name;
        _transfers.noteChanged(transfer);
        Q_EMIT changed();
        co_return true;
    }
    // A peer that answers nothing at all is not "dropping connections": the user is told it is
    // away, and the send ends once it stayed away for the limit instead of retrying for minutes.
    const bool away = !status && !peer->online();
    const auto unseenSince = std::max(waitingSince, peer->lastSeen.value_or(waitingSince));
    const bool gaveUp = failures > maxFailuresInARow || (away && now() - unseenSince >= _links.awayLimit);
    if (gaveUp) {
        transfer->state = TransferState::failed;
        transfer->error = isNetworkFailure(failure) ? peer->name + unreachable : describe(failure);
        _finish(transfer);
        co_return true;
    }
    transfer->error = away ? peer->name + waitingForPeer : describe(failure);
    transfer->state = TransferState::retrying;
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
    auto pause = QCoro::sleepFor(std::min(_links.retryStep * failures, _links.retryCap));
    co_await pause;
    startDetached(_greet(peer));
    co_return false;
}

void OutgoingTransfers::_finish(const std::shared_ptr<OutgoingTransfer>& transfer)
{
    _links.publish(std::make_shared<TransferFinished>(transfer));
    _transfers.noteChanged(transfer);
    Q_EMIT changed();
}

QCoro::Task<> OutgoingTransfers::_greet(std::shared_ptr<Peer> peer)
{
    auto greeting = _links.greet(peer);
    co_await greeting;
}

QCoro::Task<QString> OutgoingTransfers::_upload(std::shared_ptr<OutgoingTransfer> transfer,
                                                std::shared_ptr<Peer> peer, size_t index, qint64 offset)
{
    auto& file = transfer->files[index];
    if (offset < 0 || offset > file.size)
        offset = 0;
    auto source = openSource(transfer->sources[index], file.name);
    auto body = std::make_shared<UploadBody>(std::move(source), transfer, file, offset);
    const bool sendsBytes = offset < file.size || file.size == 0;
    // Bytes that do not travel still go into the digest; read them off the event loop.
    const auto digestEnd = sendsBytes ? offset : file.size;
    if (digestEnd > 0) {
        auto prefix = QtConcurrent::run([body, digestEnd] { body->digestUpTo(digestEnd); });
        co_await prefix;
    }
    if (sendsBytes) {
        const Query query{{QStringLiteral("t"), transfer->transferId}, {QStringLiteral("f"), file.id},
                          {QStringLiteral("o"), QString::number(offset)}};
        const std::function<void(AbortUpload)> keepAbort = [transfer](AbortUpload abort) {
            transfer->onCancel = std::move(abort);
        };
        auto sending = _links.client->upload(*peer, body.get(), file.size - offset, keepAbort, query);
        try {
            co_await sending;
        } catch (...) {
            transfer->onCancel = nullptr;
            if (body->endedEarly()) // shrunk: the upload failed for want of bytes
                throw DorvoException(file.name + QStringLiteral(" changed while sending"));
            throw;
        }
        transfer->onCancel = nullptr;
    }
    if (body->count() != file.size || !body->sourceEnded())
        throw DorvoException(file.name + QStringLiteral(" changed while sending"));
    co_return body->digest();
}

QCoro::Task<Json> OutgoingTransfers::pullToPeer(std::shared_ptr<Peer> peer, Json items, std::optional<Json> dest)
{
    auto gathering = _links.files()->gatherSources(FsItem::listFromJson(items));
    auto sources = co_await gathering;
    if (sources.empty())
        throw DorvoException(QStringLiteral("Nothing to send in there"), 400);
    std::optional<DropFolder> folder;
    if (dest && dest->is_object())
        folder = DropFolder{requireText(*dest, "r"), optionalText(*dest, "p").value_or(QString())};
    const auto count = qint64(sources.size());
    const auto bytes = std::accumulate(sources.begin(), sources.end(), qint64(0),
                                       [](qint64 sum, const SendSource& source) { return sum + source.size; });
    const auto transfer = send(peer, std::move(sources), folder);
    co_return Json{{"transferId", jsonText(transfer->transferId)}, {"count", count}, {"bytes", bytes}};
}

QString OutgoingTransfers::describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DorvoException& e) {
        return e.message();
    } catch (const PeerNetworkError& e) {
        return e.kind() == PeerNetworkError::Kind::tls ? QStringLiteral("Secure connection failed")
                                                       : QStringLiteral("Connection dropped — retrying");
    } catch (...) {
        return errorText(std::current_exception());
    }
}

void OutgoingTransfers::cancel(const std::shared_ptr<OutgoingTransfer>& outgoing, std::shared_ptr<Peer> peer)
{
    outgoing->cancelled = true;
    if (outgoing->onCancel)
        outgoing->onCancel();
    if (peer)
        startDetached(_tellCancelled(std::move(peer), outgoing->transferId));
}

QCoro::Task<> OutgoingTransfers::_tellCancelled(std::shared_ptr<Peer> peer, QString transferId)
{
    try {
        auto notice = _links.client->peerRequest(*peer, QStringLiteral("POST"), QStringLiteral("/v1/cancel"),
                                                 Json{{"transferId", jsonText(transferId)}});
        co_await notice;
    } catch (...) {
        // The peer learns it from the 410 answer to its next request.
    }
}

} // namespace dorvo
