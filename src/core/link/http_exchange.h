#pragma once

#include "core/base/dorvo_exception.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <optional>

namespace dorvo {

// The bounds that keep one connection from holding the server's memory or a slot for ever.
struct HttpLimits {
    qsizetype maxHeaderBytes = 16 * 1024;
    // Request body bytes read ahead of the handler; reading from the socket stops beyond it.
    qsizetype readAheadBytes = 256 * 1024;
    // Reply bytes queued on the socket before a streamed reply waits for it to drain, and before
    // the connection stops reading further requests.
    qsizetype writeBehindBytes = 1024 * 1024;
    // A request's header block must be complete this long after its first byte.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
    // A connection with no traffic while it waits on the network is closed after this.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
    // After a reply that leaves the request unread, the connection stops sending and reads and
    // drops up to this many bytes, for up to `lingerTimeout`, so that closing it does not reset
    // the reply away before the peer has read it.
    qint64 lingerBytes = 1024 * 1024;
    std::chrono::milliseconds lingerTimeout = std::chrono::seconds(2);
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The request body could not be read to its end: the peer stopped sending, the connection
// failed or the body's framing was broken.
class BodyInterrupted : public DorvoException {
public:
    BodyInterrupted() : DorvoException(QStringLiteral("The request body was interrupted"), 400) {}
};

class HttpConnection;

// One request and its reply, handed to the handler. Valid until the handler's task completes.
class HttpExchange {
public:
    const QByteArray& method() const;
    // The request target without its query, exactly as sent.
    QByteArray path() const;
    // The query read as form data: "+" is a space, a literal plus comes as %2B.
    QUrlQuery query() const;
    // A query value, form-decoded; empty when absent.
    QString queryValue(const QString& key) const;
    const QString& remoteAddress() const;
    // The first header of that name (case-insensitive).
    std::optional<QByteArray> header(QByteArrayView name) const;
    std::optional<quint64> contentLength() const;

    // Whether the handler found the request's credentials valid (it says so with markAuthenticated,
    // which also tells the connection which known peer it serves).
    bool authenticated() const { return _authenticated; }
    void markAuthenticated(const QString& peer);

    // The next piece of the body, or none at its end. Throws BodyInterrupted.
    QCoro::Task<std::optional<QByteArray>> readChunk();
    // The whole body; longer than `limit` throws DorvoException 413 without reading further.
    QCoro::Task<QByteArray> readAll(qsizetype limit);
    // Reads the body to its end and drops it.
    QCoro::Task<> discardBody();
    // Stops reading the body: the pending and every later readChunk throws BodyInterrupted. The
    // reply can still be written; the connection closes after it.
    void interrupt();

    bool headersSent() const;
    // Starts the reply; the body that follows must be exactly `contentLength` bytes.
    // Throws std::logic_error "Header already sent" for a second start.
    void writeHead(int status, const HttpHeaders& headers, qint64 contentLength);
    // Queues reply bytes, waiting while the socket holds more than its share. Throws when the
    // connection is gone.
    QCoro::Task<> writeBody(QByteArray bytes);
    // A whole reply in one go.
    void reply(int status, const QByteArray& contentType, const QByteArray& body, const HttpHeaders& extra = {});
    // Streams `length` bytes from `source` as the socket drains, never holding the whole in memory.
    QCoro::Task<> replyFrom(int status, const HttpHeaders& headers, QIODevice& source, qint64 length);

private:
    friend class HttpConnection;
    explicit HttpExchange(HttpConnection& connection) : _connection(connection) {}
    HttpConnection& _connection;
    bool _authenticated = false;
};

} // namespace dorvo
