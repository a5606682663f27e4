/*
 * Serves HTTPS on a loopback port picked by the system, using the given certificate and RSA key.
 * Each accepted socket gets its own Beast parser and a buffer of unparsed bytes. Each complete
 * request is recorded in seen(), passed to the handler, and answered with a formed HTTP/1.1 reply
 * or with raw bytes. One connection may carry several requests in turn.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <boost/beast/http.hpp>

#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace dorvo::testing {

// One request as the server read it.
struct SeenRequest {
    QByteArray method;
    QByteArray target;
    std::map<std::string, std::string> headers; // names in lower case
    QByteArray body;

    // Takes the name in lower case, since _answer lowers every stored key.
    QByteArray header(const char* name) const
    {
        const auto found = headers.find(name);
        return found == headers.end() ? QByteArray() : QByteArray::fromStdString(found->second);
    }
};

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    // Written instead of a formed reply: for replies that are cut short, stall or redirect.
    std::optional<QByteArray> raw = std::nullopt;
    // Only read together with raw; after a formed reply the connection stays open.
    bool closeAfter = false;
};

// An HTTPS server on a free loopback port that answers each request with whatever the test's
// handler returns; a handler that returns none leaves the request unanswered.
class ScriptedHttpsServer : public QObject {
public:
    using Handler = std::function<std::optional<ScriptedReply>(const SeenRequest&)>;

    ScriptedHttpsServer(const QString& certPem, const QString& keyPem, Handler handler)
        : _handler(std::move(handler))
    {
        auto config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(certPem.toUtf8(), QSsl::Pem));
        config.setPrivateKey(QSslKey(keyPem.toUtf8(), QSsl::Rsa, QSsl::Pem));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        _server.setSslConfiguration(config);
        connect(&_server, &QTcpServer::pendingConnectionAvailable, this, [this] { _accept(); });
        // Port 0 lets the system choose; port() reports the one it chose.
        _server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return _server.serverPort(); }
    const QList<SeenRequest>& seen() const { return _seen; }
    int connections() const { return _connections; }
    // Body bytes received so far for the request being read.
    qint64 bodyBytesSoFar() const { return _bodyBytesSoFar; }
    bool sawDisconnect() const { return _disconnects > 0; }

private:
    using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

    // Shared by the readyRead lambda, so it lives as long as that connection; pending keeps bytes
    // the parser has not yet taken.
    struct Connection {
        QSslSocket* socket;
        std::unique_ptr<Parser> parser;
        QByteArray pending;
    };

    static std::unique_ptr<Parser> freshParser()
    {
        auto parser = std::make_unique<Parser>();
        // Raises Beast's default body limit to 2^40 bytes so that large uploads still parse.
        parser->body_limit(std::uint64_t(1) << 40);
        // Eager parsing takes body bytes as they arrive, so bodyBytesSoFar grows during an upload.
        parser->eager(true);
        return parser;
    }

    void _accept()
    {
        // Drains every waiting connection, since one signal may stand for several.
        while (auto* socket = qobject_cast<QSslSocket*>(_server.nextPendingConnection())) {
            ++_connections;
            auto connection = std::make_shared<Connection>(Connection{socket, freshParser(), {}});
            connect(socket, &QSslSocket::readyRead, this, [this, connection] { _read(*connection); });
            connect(socket, &QSslSocket::disconnected, this, [this, socket] {
                ++_disconnects;
                socket->deleteLater();
            });
            _read(*connection);
        }
    }

    void _read(Connection& connection)
    {
        auto& pending = connection.pending;
        pending += connection.socket->readAll();
        while (!pending.isEmpty()) {
            boost::beast::error_code error;
            const auto used = connection.parser->put(boost::asio::buffer(pending.constData(), size_t(pending.size())), error);
            // need_more only means the request is not complete yet; it is cleared so that it is
            // not treated as a failure.
            if (error == boost::beast::http::error::need_more) {
                error = {};
            }
            if (error) {
                qWarning("scripted server: %s", error.message().c_str());
                connection.socket->abort();
                return;
            }
            pending.remove(0, qsizetype(used));
            if (connection.parser->is_header_done())
                _bodyBytesSoFar = qint64(connection.parser->get().body().size());
            // The fresh parser takes the next request on the same socket; any bytes left in
            // pending are parsed on the next pass of the loop.
            if (connection.parser->is_done()) {
                _answer(connection);
                connection.parser = freshParser();
            } else if (used == 0) {
                return;
            }
        }
    }

    void _answer(Connection& connection)
    {
        const auto& message = connection.parser->get();
        SeenRequest request;
        request.method = QByteArray::fromStdString(std::string(message.method_string()));
        request.target = QByteArray::fromStdString(std::string(message.target()));
        for (const auto& field : message) {
            auto name = std::string(field.name_string());
            for (auto& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            request.headers[name] = std::string(field.value());
        }
        request.body = QByteArray::fromStdString(message.body());
        _seen << request;
        const auto reply = _handler(request);
        // With no reply the request goes unanswered and the socket stays open.
        if (!reply)
            return;
        if (reply->raw) {
            connection.socket->write(*reply->raw);
            if (reply->closeAfter)
                connection.socket->disconnectFromHost();
            return;
        }
        // For example, status 404 with body "{}" gives "HTTP/1.1 404 Scripted", the Content-Type
        // line, then "Content-Length: 2", a blank line and the body; an empty contentType leaves
        // out its header.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply->status) + " Scripted\r\n";
        if (!reply->contentType.isEmpty())
            out += "Content-Type: " + reply->contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply->body.size()) + "\r\n\r\n" + reply->body;
        connection.socket->write(out);
    }

    QSslServer _server;
    Handler _handler;
    QList<SeenRequest> _seen;
    int _connections = 0;
    int _disconnects = 0;
    // Not reset between requests; it is overwritten once the next request's headers are parsed.
    qint64 _bodyBytesSoFar = 0;
};

} // namespace dorvo::testing
