#include "core/controller/server.h"

#include "core/base/complete_once.h"
#include "core/controller/dorvo.h"
#include "core/transfers/inbox.h"
#include "core/transfers/incoming_transfers.h"
#include "core/transfers/part_writer.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace dorvo {
namespace {
// The part file grows in appends of this size; reading from the network waits meanwhile.
constexpr qsizetype flushBytes = 1 << 20;

// What a PUT /v1/data names: t, f and o; an offset that is missing or no integer is -1.
struct UploadRequest {
    QString transferId;
    QString fileId;
    qint64 offset = -1;
};

UploadRequest uploadRequestOf(const HttpExchange& exchange)
{
    bool ok = false;
    const auto offset = exchange.queryValue(QStringLiteral("o")).toLongLong(&ok);
    return {exchange.queryValue(QStringLiteral("t")), exchange.queryValue(QStringLiteral("f")), ok ? offset : -1};
}

// Whether `length` more bytes fit after the `have` bytes held of a file of `size` bytes. No sum
// is formed, so a length near 2^64 cannot wrap around.
bool fitsInFile(qint64 have, std::optional<quint64> length, qint64 size)
{
    return length && have >= 0 && have <= size && *length <= quint64(size - have);
}

// Before a refusal: a body no longer than `bound` (or than one flush) is read and dropped, so the
// sender gets the reply and the connection can carry the next request; a longer one (up to
// 2^64 - 1 bytes may be declared) is left unread and the connection closes after the reply.
QCoro::Task<> dropBody(HttpExchange& exchange, qint64 bound = 0)
{
    const auto length = exchange.contentLength();
    if (length && *length <= quint64(std::max<qint64>(bound, flushBytes))) {
        co_await exchange.discardBody();
        co_return;
    }
    exchange.interrupt();
}

void replyInterrupted(HttpExchange& exchange)
{
    try {
        DorvoServer::_json(exchange, Json{{"error", "interrupted"}}, 400);
    } catch (...) {
        // The connection is gone; the sender finds out by itself.
    }
}
} // namespace

// One upload, so that a newer upload of the same file can stop it and wait for its end.
struct DorvoServer::Write {
    explicit Write(HttpExchange& request) : exchange(&request) { finished.start(); }

    void stop()
    {
        stopped = true;
        exchange->interrupt();
    }

    HttpExchange* exchange;
    bool stopped = false;
    QPromise<void> finished;
};

// An upload's place in the upload table. It takes the place at once, before waiting for the
// upload it replaces, so that any later upload of the file lines up behind this one: the
// uploads of a file form a chain in which each waits for the one before, and at most one
// writes. Leaving (at the end, or when the handler unwinds) frees the place if it is still
// this upload's and lets the next one go.
class DorvoServer::WriteTurn {
public:
    WriteTurn(DorvoServer& server, WriteKey key, HttpExchange& exchange)
        : write(std::make_shared<Write>(exchange)), _server(server), _key(std::move(key))
    {
        _previous = std::exchange(_server._writes[_key], write);
        if (_previous)
            _previous->stop();
    }
    ~WriteTurn() { leave(); }
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;

    // Completes when the upload this one replaces has closed its part file.
    QCoro::Task<> previousEnded()
    {
        if (!_previous)
            co_return;
        const auto ended = _previous->finished.future();
        co_await ended;
        _previous.reset();
    }

    void leave()
    {
        if (const auto current = _server._writes.find(_key);
            current != _server._writes.end() && current->second == write)
            _server._writes.erase(current);
        completeOnce(write->finished);
    }

    const std::shared_ptr<Write> write;

private:
    DorvoServer& _server;
    WriteKey _key;
    std::shared_ptr<Write> _previous;
};

void DorvoServer::addTransferRoutes()
{
    route("POST", "/v1/offer", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        auto offering = controller.incomingOffer(peer, body);
        const auto reply = co_await offering;
        _json(exchange, reply);
    });
    route("PUT", "/v1/data", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        auto receiving = _data(exchange, peer->id);
        co_await receiving;
    });
    route("POST", "/v1/done", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        auto confirming = controller.incomingDone(peer, requireText(body, "transferId"), requireText(body, "fileId"),
                                                  requireText(body, "sha256"));
        const auto reply = co_await confirming;
        _json(exchange, reply);
    });
    route("POST", "/v1/cancel", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        controller.incomingCancel(peer.get(), requireText(body, "transferId"));
        _json(exchange, Json{{"ok", true}});
    });
}

QCoro::Task<> DorvoServer::_data(HttpExchange& exchange, QString peerId)
{
    const auto request = uploadRequestOf(exchange);
    WriteTurn turn(*this, {peerId, request.transferId, request.fileId}, exchange);
    auto waiting = turn.previousEnded();
    co_await waiting;
    if (turn.write->stopped) { // an even newer upload of the file came meanwhile
        replyInterrupted(exchange);
        co_return;
    }

    const auto target = controller.incomingTarget(peerId, request.transferId, request.fileId);
    auto admitting = _admitUpload(exchange, target, request.offset);
    const auto have = co_await admitting;
    if (!have)
        co_return;

    PartWriter part(target.part, *have, controller.inbox->growingDigest(target.part, *have));
    bool received = false;
    try {
        auto receiving = _receiveUpload(exchange, part, *turn.write, target);
        received = co_await receiving;
    } catch (...) {
        received = false; // the part file could not be opened
    }
    try {
        auto closing = part.close(); // when the upload ended before its last flush
        co_await closing;
    } catch (...) {
        received = false;
    }
    controller.incoming().uploadEnded(target);
    turn.leave();

    if (!received && part.diskFull()) {
        // The part file stays as it is: the sender resumes from it once there is space.
        controller.incoming().diskFull(target);
        try {
            _json(exchange, Json{{"error", jsonText(IncomingTransfers::diskFullMessage())}}, 507);
        } catch (...) {
            // The connection is gone; the sender finds out by itself.
        }
        co_return;
    }
    if (!received) {
        replyInterrupted(exchange);
        co_return;
    }
    if (part.written() == target.file->size)
        controller.inbox->startSettling(target.part);
    _json(exchange, Json{{"bytes", part.written()}});
}

QCoro::Task<std::optional<qint64>> DorvoServer::_admitUpload(HttpExchange& exchange, const IncomingTarget& target,
                                                             qint64 offset)
{
    const auto have = Inbox::heldIn(target.part);
    if (offset != have) {
        // A stale upload of this file is no longer than the file: read it all, as its sender
        // only looks for the reply once the whole body went out.
        co_await dropBody(exchange, target.file->size);
        _json(exchange, Json{{"error", "offset"}, {"offset", have}}, 409);
        co_return std::nullopt;
    }
    if (!fitsInFile(have, exchange.contentLength(), target.file->size)) {
        co_await dropBody(exchange);
        _json(exchange, Json{{"error", "Too much data"}}, 400);
        co_return std::nullopt;
    }
    co_return have;
}

QCoro::Task<bool> DorvoServer::_receiveUpload(HttpExchange& exchange, PartWriter& part, const Write& write,
                                              const IncomingTarget& target)
{
    // Room for the last piece read before a flush, so the buffer is allocated once.
    part.buffer().reserve(flushBytes + limits.readAheadBytes);
    // The last flush closes the part file.
    const auto flush = [this, &part, &target](bool last) -> QCoro::Task<bool> {
        auto flushing = last ? part.finish() : part.flush();
        if (!co_await flushing)
            co_return false;
        target.file->bytes = part.written();
        target.transfer->lastActivity = now();
        controller.incoming().wrote(target);
        co_return true;
    };
    try {
        for (;;) {
            // Not a loop condition: GCC 12 mishandles an awaited temporary there.
            const auto chunk = co_await exchange.readChunk();
            if (!chunk || write.stopped)
                break;
            part.buffer() += *chunk;
            // Reading waits while a full buffer is written, so an upload holds about 1 MiB.
            if (part.buffer().size() < flushBytes)
                continue;
            auto flushing = flush(false);
            if (!co_await flushing)
                co_return false;
        }
    } catch (...) {
        co_return false; // the body broke off, or a newer upload of this file took over
    }
    if (write.stopped)
        co_return false;
    auto flushing = flush(true);
    co_return co_await flushing;
}

} // namespace dorvo
