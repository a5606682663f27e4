#pragma once

#include "core/base/dorvo_exception.h"
#include "core/link/identity.h"
#include "core/base/json_fields.h"
#include "core/records/peer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace dorvo {
class UploadSockets;
struct UploadTarget;
}

namespace dorvo {

using Milliseconds = std::chrono::milliseconds;

// Query parameters in the order they are written; values are percent-encoded on the way out.
using Query = QList<std::pair<QString, QString>>;
// Extra request headers, name to value.
using Headers = QList<std::pair<QString, QString>>;

// A request that never produced an HTTP reply. The kind lets callers tell a refused or broken
// secure connection from a dropped one and from a peer that took too long.
class PeerNetworkError : public std::runtime_error {
public:
    enum class Kind { tls, network, timeout };

    PeerNetworkError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), _kind(kind)
    {
    }

    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

// A peer's answer longer than its route allows, refused while it was read.
class ReplyTooLarge : public DorvoException {
public:
    explicit ReplyTooLarge(qint64 limit);
};

// A reply of bytes with the headers it came with.
struct BytesReply {
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    // The first header of that name (case-insensitive).
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Aborts a running upload at once; harmless once it has ended.
using AbortUpload = std::function<void()>;

// The calling side of the peer link: one HTTPS client per pinned certificate, the two
// authentication headers, JSON bodies in and out, and error replies turned into DorvoException.
// Every operation must be started and awaited on the thread that owns the client.
class PeerClient {
public:
    static constexpr Milliseconds connectTimeout{4000};
    static constexpr int keepAliveSeconds = 20;
    static constexpr Milliseconds defaultLimit{8000};
    static constexpr Milliseconds defaultBytesLimit{20000};
    static constexpr Milliseconds defaultUploadStallLimit{30000};

    // `connectLimit` bounds the opening of each new connection (TCP and TLS handshake).
    explicit PeerClient(Identity me, Milliseconds connectLimit = connectTimeout);
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    const Identity& me() const { return _me; }

    // An upload on which no byte moved for this long fails with the network kind.
    Milliseconds uploadStallLimit = defaultUploadStallLimit;

    // {"x-dorvo-id": our id, "x-dorvo-key": the pair secret}
    Headers authHeaders(const Peer& peer) const;

    // A JSON request to a paired peer at `host` (else its stored host), authenticated.
    QCoro::Task<Json> peerRequest(Peer peer, QString method, QString path, std::optional<Json> body = std::nullopt,
                                  std::optional<QString> host = std::nullopt, Query query = {},
                                  std::optional<Milliseconds> limit = std::nullopt);

    // A JSON request to any device whose certificate has `fingerprint`.
    QCoro::Task<Json> request(QString method, QString fingerprint, QString host, QString path, qint64 port,
                              std::optional<Json> body = std::nullopt, Headers headers = {}, Query query = {},
                              Milliseconds limit = defaultLimit);

    // PUT /v1/data with exactly `length` bytes read from `body` while the request is written,
    // on a connection of its own (see pinned_upload.h).
    // `body` must be open for reading and outlive the task; a body that ends early fails the
    // upload. `onRequest` receives a way to abort the request. No overall time limit, but one
    // for a connection that stops moving (`uploadStallLimit`).
    QCoro::Task<Json> upload(Peer peer, QIODevice* body, qint64 length, std::function<void(AbortUpload)> onRequest,
                             Query query);

    // GET `path`, the whole reply body as bytes.
    QCoro::Task<QByteArray> peerBytes(Peer peer, QString path, Query query = {}, Milliseconds limit = defaultBytesLimit);
    // The same with the reply's headers.
    QCoro::Task<BytesReply> peerFetch(Peer peer, QString path, Query query = {}, Milliseconds limit = defaultBytesLimit);

    // The reply rules: an empty body is {}, a body that is not a JSON object is {"error": text};
    // a status of 400 or more throws DorvoException with the "error" text (or "HTTP <status>").
    static Json _readJson(int status, const QByteArray& body);

    // The most bytes a reply body to `path` may carry: a listing or search 64 MiB, a thumbnail
    // 2 MiB, an offer's offsets 16 MiB (what the server takes in), any other JSON answer 1 MiB;
    // a file download is not bounded. A longer reply, declared or counted, throws ReplyTooLarge.
    static qint64 replyLimitOf(QStringView path);

    // Control requests (pairing, hello, offers, cancels) travel on connections of their own, so
    // they never queue behind bulk ones (thumbnails, listings, downloads) for the same peer. A
    // file's confirm follows its upload on the upload's own connection: one socket and no
    // hand-over to the manager's thread between the two, for each file of a transfer.
    enum class Lane { control, bulk, upload };
    static Lane laneOf(QStringView path);

    // https://host:port/path?query with every query key and value percent-encoded.
    static QString urlOf(const QString& host, qint64 port, const QString& path, const Query& query);
    // The same without scheme and authority: the request target of the HTTP request line.
    static QString targetOf(const QString& path, const Query& query);

private:
    QNetworkAccessManager* _client(const QString& fingerprint, Lane lane);
    QCoro::Task<Json> _pinnedRequest(UploadTarget target, QByteArray body, Milliseconds limit);
    void _limitConnecting(QNetworkReply* reply) const;

    Identity _me;
    Milliseconds _connectLimit;
    // One manager, and so one pool of connections, per pinned fingerprint and lane: a manager
    // runs at most six requests per host and queues the rest behind them.
    std::map<std::pair<QString, Lane>, std::unique_ptr<QNetworkAccessManager>> _clients;
    std::unique_ptr<UploadSockets> _uploadSockets;
};

} // namespace dorvo
