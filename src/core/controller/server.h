#pragma once

#include "core/link/connection_share.h"
#include "core/link/http_connection.h"
#include "core/base/json_fields.h"
#include "core/records/peer.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

class QSslSocket;

namespace dorvo {

class Dorvo;
class PcFiles;
class TlsListener;
class PartWriter;
struct IncomingTarget;

// The listening side of the peer link: HTTPS on the first free port of a range, every
// request authenticated against the paired peers and dispatched to its route.
//
// Routes that need a paired caller are registered with `route` (or `routePrefix` for a
// family such as "/v1/fs/"); the handler gets the exchange and the authenticated peer and
// writes its own reply with `_json`, `_bytes` or the exchange's streaming calls. Whatever it
// throws becomes the error reply.
class DorvoServer : public QObject {
    Q_OBJECT

public:
    using Route = std::function<QCoro::Task<>(HttpExchange&, std::shared_ptr<Peer>)>;

    static constexpr int defaultFirstPort = 53470;
    static constexpr int defaultPortCount = 10;
    // JSON request bodies are read whole before decoding; anything larger is refused. Paired
    // callers may send more (an offer of tens of thousands of files); the credentials are
    // checked on the header, before any of the body is read.
    static constexpr qsizetype maxJsonBytes = 1024 * 1024;
    static constexpr qsizetype maxAuthenticatedJsonBytes = 16 * 1024 * 1024;

    explicit DorvoServer(Dorvo& controller, int firstPort = defaultFirstPort, int portCount = defaultPortCount,
                         QObject* parent = nullptr);
    ~DorvoServer() override;

    Dorvo& controller;
    HttpLimits limits;

    // Listens on all IPv4 interfaces at the first free port of the range. Throws
    // DorvoException "Could not open a port: …" when none is free.
    void start();
    // The listening port; the first port of the range while not listening.
    int port() const;
    // Open connections (TLS handshakes under way do not count). Paired phones always find a
    // slot: connections that have shown no pair key yet are few per address and in all, and the
    // oldest of them is closed when a newcomer needs its place.
    int connectionCount() const { return _share.size(); }
    // The listening socket; null until start() succeeded.
    TlsListener* listener() const { return _server.get(); }
    ConnectionShare::Limits& connectionLimits() { return _share.limits; }

    void route(const QByteArray& method, const QByteArray& path, Route handler);
    void routePrefix(const QByteArray& prefix, Route handler);
    // The handler registered for exactly this method and path; empty when there is none.
    Route routeOf(const QByteArray& method, const QByteArray& path) const;

    // Serves one already-open byte stream; the server's own sockets come through here, tests
    // and fuzzers hand in any QIODevice.
    HttpConnection* serve(QIODevice* device, const QString& remoteAddress);

    // Answers one request; never throws.
    QCoro::Task<> _handle(HttpExchange& exchange);
    // One shared-folder route under "/v1/fs/" (fs_routes.cpp): refused with 403 while browsing is
    // off, else handed to the shared-folder service.
    using FsRoute = std::function<QCoro::Task<>(HttpExchange&, std::shared_ptr<Peer>, PcFiles&)>;
    QCoro::Task<> _fs(HttpExchange& exchange, std::shared_ptr<Peer> peer, const FsRoute& handler);
    // The body as a JSON object: empty gives {}, another JSON value is 400 "Bad request",
    // nesting deeper than maxJsonDepth is 400, a body over the caller's size cap is 413,
    // malformed JSON throws the parser's error.
    QCoro::Task<Json> _body(HttpExchange& exchange);
    // Throws "Header already sent" when a reply is under way.
    static void _json(HttpExchange& exchange, const Json& object, int status = 200);
    static void _bytes(HttpExchange& exchange, const QByteArray& bytes, const QByteArray& contentType);

    // PUT /v1/data: appends the body to the file's part file from the offset the PC holds.
    QCoro::Task<> _data(HttpExchange& exchange, QString peerId);
    // The part file's length when the upload starts where it ends and fits the file; else the
    // 409 or 400 reply is written and none comes back.
    QCoro::Task<std::optional<qint64>> _admitUpload(HttpExchange& exchange, const IncomingTarget& target,
                                                    qint64 offset);

Q_SIGNALS:
    // A request's header arrived (before authentication).
    void requestReceived(QByteArray method, QByteArray path);

private:
    QCoro::Task<> dispatch(HttpExchange& exchange);
    void onEncrypted(QSslSocket* socket);
    void addBuiltInRoutes();
    void addTransferRoutes();
    void addFsRoutes();

    // The running upload of each file: peer id, transfer id, file id.
    struct Write;
    class WriteTurn;
    using WriteKey = std::tuple<QString, QString, QString>;
    std::map<WriteKey, std::shared_ptr<Write>> _writes;
    // Reads the body into the part file; false when it broke off, the disk refused it or a
    // newer upload of the file took over.
    QCoro::Task<bool> _receiveUpload(HttpExchange& exchange, PartWriter& part, const Write& write,
                                     const IncomingTarget& target);

    int _firstPort;
    int _portCount;
    std::unique_ptr<TlsListener> _server;
    std::map<std::pair<QByteArray, QByteArray>, Route> _routes;
    std::vector<std::pair<QByteArray, Route>> _prefixRoutes;
    ConnectionShare _share{{64, 32, 8, 8}};
};

} // namespace dorvo
