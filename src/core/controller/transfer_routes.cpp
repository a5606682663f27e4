#include "core/controller/server.h"

#include "core/base/complete_once.h"
#include "core/controller/dorvo.h"
#include "core/transfers/incoming_transfers.h"
#include "platform/platform.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvo {
namespace {
// The part file grows in appends of this size; reading from the network waits meanwhile.
constexpr qsizetype flushBytes = 1 << 20;

qint64 lengthOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

qint64 offsetParameter(const HttpExchange& exchange)
{
    bool ok = false;
    const auto offset = exchange.queryValue(QStringLiteral("o")).toLongLong(&ok);
    return ok ? offset : -1;
}
} // namespace

// One running upload, so that a newer upload of the same file can stop it and wait for its end.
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
    const auto transferId = exchange.queryValue(QStringLiteral("t"));
    const auto fileId = exchange.queryValue(QStringLiteral("f"));
    const auto offset = offsetParameter(exchange);
    const auto key = transferId + QLatin1Char('/') + fileId;

    if (const auto running = _writes.find(key); running != _writes.end()) {
        const auto previous = running->second;
        _writes.erase(running);
        previous->stop();
        const auto finished = previous->finished.future();
        co_await finished;
    }

    const auto target = controller.incomingTarget(peerId, transferId, fileId);
    const auto have = lengthOf(target.part);
    if (offset != have) {
        co_await exchange.discardBody();
        _json(exchange, Json{{"error", "offset"}, {"offset", have}}, 409);
        co_return;
    }
    const auto length = exchange.contentLength();
    if (!length || have + qint64(*length) > target.file->size) {
        co_await exchange.discardBody();
        _json(exchange, Json{{"error", "Too much data"}}, 400);
        co_return;
    }

    QDir().mkpath(QFileInfo(target.part).path());
    QFile part(target.part);
    if (!part.open(QIODevice::Append | QIODevice::Unbuffered))
        throw DorvoException(QStringLiteral("interrupted"), 400);

    const auto write = std::make_shared<Write>(exchange);
    _writes[key] = write;
    const auto digest = controller.inbox->growingDigest(target.part, have);
    qint64 written = have;
    QByteArray buffer;
    // Room for the last piece read before a flush, so the buffer is allocated once.
    buffer.reserve(flushBytes + limits.readAheadBytes);
    const auto flush = [&] {
        if (buffer.isEmpty())
            return true;
        if (part.write(buffer) != buffer.size())
            return false;
        if (digest)
            digest->add(buffer);
        platform::startWriteback(part.handle(), written, buffer.size());
        written += buffer.size();
        buffer.resize(0); // keeps the allocation for the next round
        target.file->bytes = written;
        target.transfer->lastActivity = now();
        return true;
    };

    bool failed = false;
    try {
        for (;;) {
            // Not a loop condition: GCC 12 mishandles an awaited temporary there.
            const auto chunk = co_await exchange.readChunk();
            if (!chunk || write->stopped)
                break;
            buffer += *chunk;
            // Reading waits while a full buffer is written, so an upload holds about 1 MiB.
            if (buffer.size() >= flushBytes && !flush()) {
                failed = true;
                break;
            }
        }
    } catch (...) {
        failed = true; // the body broke off, or a newer upload of this file took over
    }
    if (!failed && !write->stopped && !flush())
        failed = true;
    part.close();

    if (const auto current = _writes.find(key); current != _writes.end() && current->second == write)
        _writes.erase(current);
    completeOnce(write->finished);

    if (failed || write->stopped) {
        try {
            _json(exchange, Json{{"error", "interrupted"}}, 400);
        } catch (...) {
            // The connection is gone; the sender finds out by itself.
        }
        co_return;
    }
    _json(exchange, Json{{"bytes", written}});
}

} // namespace dorvo
