#pragma once

#include "core/base/dorvo_exception.h"
#include "core/link/request_parser.h"
#include "core/base/wakeup.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvo {

// The bounds that keep one connection from holding the server's memory or a slot for ever.
struct HttpLimits {
    qsizetype maxHeaderBytes = 16 * 1024;
    // Request body bytes read ahead of the handler; reading from the socket stops beyond it.
    qsizetype readAheadBytes = 256 * 1024;
    // Reply bytes queued on the socket before a streamed reply waits for it to drain.
    qsizetype writeBehindBytes = 1024 * 1024;
    // A request's header block must be complete this long after its first byte.
    std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
    // A connection with no traffic while it waits on the network is closed after this.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(30);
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
    QUrlQuery query() const;
    // A query value, percent-decoded; empty when absent.
    QString queryValue(const QString& key) const;
    const QString& remoteAddress() const;
    // The first header of that name (case-insensitive).
    std::optional<QByteArray> header(QByteArrayView name) const;
    std::optional<quint64> contentLength() const;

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
};

// Serves HTTP/1.1 on one byte stream (a TLS socket, or any QIODevice in tests): frames
// requests with Beast's parser, hands each to the handler in turn and writes its reply.
// Keeps connections alive between requests; closes on framing errors and time-outs.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<>(HttpExchange&)>;

    // Takes ownership of `device`, which must be open.
    HttpConnection(QIODevice* device, QString remoteAddress, HttpLimits limits, Handler handler,
                   QObject* parent = nullptr);
    ~HttpConnection() override;

    bool isFinished() const { return _finished; }

Q_SIGNALS:
    // The stream is closed and no handler runs any more; the owner may delete the connection.
    void finished();

private:
    friend class HttpExchange;
    enum class Stage { header, handling };

    void pump();
    void schedulePump();
    void pumpOnce();
    bool inputExhausted() const;
    void readFromDevice();
    void consumeInput(std::size_t used);
    void feedHeader();
    void feedBody();
    void failRequest(int status, const QString& message);
    void startHandler();
    QCoro::Task<> runHandler();
    void handlerDone();
    void beginRequest();
    void closeGracefully();
    void abortConnection();
    void onDeviceGone();
    void maybeFinish();
    void updateIdleTimer();
    bool writable() const;
    void writeRaw(const QByteArray& bytes);
    QCoro::Task<> waitForIo();

    QCoro::Task<std::optional<QByteArray>> readChunk();
    void interruptBody();
    // Something moved: bytes arrived or drained, or the connection ended.
    void wakeWaiters();
    void writeHead(int status, const HttpHeaders& headers, qint64 contentLength);
    QCoro::Task<> writeBody(QByteArray bytes);

    QPointer<QIODevice> _device;
    QString _remoteAddress;
    HttpLimits _limits;
    Handler _handler;
    std::unique_ptr<RequestParser> _parser;
    std::unique_ptr<HttpExchange> _exchange;
    QByteArray _in;
    Stage _stage = Stage::header;
    bool _inputEnded = false;
    bool _deviceGone = false;
    bool _closing = false;
    bool _finished = false;
    bool _bodyFailed = false;
    bool _handlerRunning = false;
    int _waitingForIo = 0;
    bool _expectContinue = false;
    bool _continueSent = false;
    bool _headSent = false;
    qint64 _replyLeft = 0;
    bool _closeAfterReply = false;
    bool _pumping = false;
    bool _pumpAgain = false;
    bool _wake = false;
    Wakeup _wakeup;
    QTimer _headerTimer;
    QTimer _idleTimer;
};

} // namespace dorvo
