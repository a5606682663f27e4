#include "core/controller/server.h"

#include "core/controller/dorvo.h"
#include "core/base/json_parse.h"
#include "core/base/log.h"
#include "core/base/worker.h"
#include "core/link/tls_listener.h"
#include "platform/platform.h"

#include <QSslSocket>
#include <QTimer>

namespace dorvo {
namespace {
const QByteArray jsonType = QByteArrayLiteral("application/json; charset=utf-8");
// Bodies beyond this are parsed on a worker: an offer of many files takes a good part of a
// second to parse, and other phones' requests must not wait for it.
constexpr qsizetype parseOnLoopLimit = 64 * 1024;

std::optional<QString> headerText(const HttpExchange& exchange, QByteArrayView name)
{
    const auto value = exchange.header(name);
    return value ? std::optional(QString::fromUtf8(*value)) : std::nullopt;
}

// Status and message of the reply for a failure: refusals carry their own status, anything
// else is the server's fault.
std::pair<int, QString> errorReply(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DorvoException& e) {
        return {e.status().value_or(400), e.message()};
    } catch (...) {
        return {500, errorText(failure)};
    }
}

QString ipv4Text(const QHostAddress& address)
{
    bool ok = false;
    const auto v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : QString();
}
} // namespace

DorvoServer::DorvoServer(Dorvo& owner, int firstPort, int portCount, QObject* parent)
    : QObject(parent), controller(owner), _firstPort(firstPort), _portCount(portCount)
{
    addBuiltInRoutes();
    // An unpaired device is a stranger again: the connections it proved itself on go too.
    connect(&controller.peerBook(), &PeerBook::peerRemoved, this, [this](const std::shared_ptr<Peer>& peer) {
        for (auto* connection : _share.ofPeer(peer->id))
            static_cast<HttpConnection*>(connection)->closeAfterReply();
    });
}

DorvoServer::~DorvoServer() = default;

void DorvoServer::start()
{
    auto server = std::make_unique<TlsListener>(controller.me->serverContext(), limits.headerTimeout);
    QString lastError = QStringLiteral("no port to try");
    for (int i = 0; i < std::max(_portCount, 1); ++i) {
        if (server->listen(QHostAddress::AnyIPv4, quint16(_firstPort + i))) {
            connect(server.get(), &TlsListener::encrypted, this, &DorvoServer::onEncrypted);
            _server = std::move(server);
            return;
        }
        lastError = server->errorString();
    }
    throw DorvoException(QStringLiteral("Could not open a port: ") + lastError);
}

int DorvoServer::port() const
{
    return _server ? _server->serverPort() : _firstPort;
}

void DorvoServer::route(const QByteArray& method, const QByteArray& path, Route handler)
{
    _routes[{method, path}] = std::move(handler);
}

DorvoServer::Route DorvoServer::routeOf(const QByteArray& method, const QByteArray& path) const
{
    const auto found = _routes.find({method, path});
    return found == _routes.end() ? Route() : found->second;
}

void DorvoServer::routePrefix(const QByteArray& prefix, Route handler)
{
    _prefixRoutes.emplace_back(prefix, std::move(handler));
}

void DorvoServer::onEncrypted(QSslSocket* socket)
{
    const auto address = ipv4Text(socket->peerAddress());
    const auto room = _share.makeRoom(address);
    if (!room) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    for (auto* leaving : *room) {
        _share.remove(leaving);
        static_cast<HttpConnection*>(leaving)->abort();
    }
    serve(socket, address);
}

HttpConnection* DorvoServer::serve(QIODevice* device, const QString& remoteAddress)
{
    auto* connection = new HttpConnection(device, remoteAddress, limits,
                                          [this](HttpExchange& exchange) { return _handle(exchange); }, this);
    _share.add(connection, remoteAddress);
    connect(connection, &HttpConnection::authenticated, this,
            [this, connection](const QString& peer) { _share.prove(connection, peer); });
    connect(connection, &HttpConnection::finished, this, [this, connection] {
        _share.remove(connection);
        connection->deleteLater();
        // Bodies and TLS buffers of a burst of connections leave the heap fragmented; once
        // nobody is connected, what is free goes back to the system.
        if (_share.size() == 0)
            QTimer::singleShot(0, this, [] { platform::returnFreeMemory(); });
    });
    return connection;
}

QCoro::Task<> DorvoServer::_handle(HttpExchange& exchange)
{
    Q_EMIT requestReceived(exchange.method(), exchange.path());
    std::exception_ptr failure;
    try {
        co_await dispatch(exchange);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    try {
        const auto [status, message] = errorReply(failure);
        _json(exchange, Json{{"error", jsonText(message)}}, status);
    } catch (...) {
        // The reply was already under way or the connection is gone: given up after one try.
    }
}

QCoro::Task<> DorvoServer::dispatch(HttpExchange& exchange)
{
    const auto& method = exchange.method();
    const auto path = exchange.path();

    if (method == "GET" && path == "/v1/info") {
        auto info = controller.me->publicInfo();
        info["v"] = 1;
        _json(exchange, info);
        co_return;
    }
    if (method == "POST" && path == "/v1/pair") {
        const auto body = co_await _body(exchange);
        _json(exchange, controller.acceptPairing(body, exchange.remoteAddress()));
        co_return;
    }

    const auto peer = controller.authenticate(headerText(exchange, "x-dorvo-id"), headerText(exchange, "x-dorvo-key"));
    if (!peer) {
        // Refused before any of the body is asked for (no "100 Continue"); a body not yet read
        // is drained only within the connection's linger bounds, then the connection closes.
        _json(exchange, Json{{"error", "Not paired"}}, 401);
        co_return;
    }
    exchange.markAuthenticated(peer->id);
    controller.touchPeer(peer, exchange.remoteAddress());

    if (const auto found = _routes.find({method, path}); found != _routes.end()) {
        co_await found->second(exchange, peer);
        co_return;
    }
    for (const auto& [prefix, handler] : _prefixRoutes) {
        if (path.startsWith(prefix)) {
            co_await handler(exchange, peer);
            co_return;
        }
    }
    _json(exchange, Json{{"error", "Not found"}}, 404);
}

void DorvoServer::addBuiltInRoutes()
{
    route("POST", "/v1/hello", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        controller.peerHello(peer, optionalInteger(body, "port"), optionalText(body, "name"));
        _json(exchange, Json{
                            {"port", port()},
                            {"name", jsonText(controller.me->name)},
                            {"browse", controller.offersBrowsing()},
                        });
    });
    route("POST", "/v1/unpair", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        co_await exchange.discardBody();
        controller.removePeer(peer, false);
        _json(exchange, Json{{"ok", true}});
    });
    addTransferRoutes();
    addFsRoutes();
}

QCoro::Task<Json> DorvoServer::_body(HttpExchange& exchange)
{
    const auto bytes = co_await exchange.readAll(exchange.authenticated() ? maxAuthenticatedJsonBytes : maxJsonBytes);
    if (bytes.isEmpty())
        co_return Json::object();
    Json json;
    try {
        if (bytes.size() > parseOnLoopLimit) {
            auto parsing = onWorker([bytes] { return parseBoundedJson(bytes); });
            json = co_await parsing;
        } else {
            json = parseBoundedJson(bytes);
        }
    } catch (const Json::exception& e) {
        // Bytes that are not JSON (text that is not UTF-8 among them) are the sender's fault.
        throw DorvoException(QString::fromUtf8(e.what()), 400);
    }
    if (!json.is_object())
        throw DorvoException(QStringLiteral("Bad request"));
    co_return json;
}

void DorvoServer::_json(HttpExchange& exchange, const Json& object, int status)
{
    const auto bytes = QByteArray::fromStdString(object.dump());
    if (exchange.headersSent())
        throw std::logic_error("Header already sent");
    exchange.reply(status, jsonType, bytes);
}

void DorvoServer::_bytes(HttpExchange& exchange, const QByteArray& bytes, const QByteArray& contentType)
{
    exchange.reply(200, contentType, bytes, {{QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("private, max-age=600")}});
}

} // namespace dorvo
