#pragma once

#include "core/link/http_exchange.h"
#include "core/link/request_parser.h"
#include "core/base/wakeup.h"

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractSocket;

namespace dorvo {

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

    bool isFinished() const { return _stream.finished; }
    // Closes at once, whatever is under way; `finished` follows.
    void abort() { abortConnection(); }
    // Closes once the reply under way (if any) is written; the body of its request is read no
    // further. For a peer that is no longer trusted: the reply to its own unpair still leaves.
    void closeAfterReply();

Q_SIGNALS:
    // A request on this connection carried the valid credentials of `peer`, for the first time.
    void authenticated(QString peer);
    // The stream is closed and no handler runs any more; the owner may delete the connection.
    void finished();

private:
    friend class HttpExchange;
    enum class Stage { header, handling };

    // Where the byte stream stands.
    struct StreamState {
        bool inputEnded = false; // the peer finished sending
        bool deviceGone = false; // closed or failed; nothing more moves
        bool closing = false;    // no more replies are written
        bool finished = false;   // `finished` was emitted
        bool lingering = false;  // closing with the request unread: sending stops, input is dropped
        bool halfClosed = false; // while lingering, the sending direction was shut down
        qint64 dropped = 0;      // bytes read and dropped while lingering
    };
    // The request being read.
    struct RequestState {
        Stage stage = Stage::header;
        bool bodyFailed = false;
        bool expectContinue = false;
        bool continueSent = false;
    };
    // The reply being written.
    struct ReplyState {
        bool headSent = false;
        qint64 left = 0; // body bytes still owed
        bool closeAfter = false;
    };
    // The pump's guard against re-entry, and a wake-up owed to the waiters once it is done.
    struct PumpState {
        bool running = false;
        bool again = false;
        bool wake = false;
        bool heldBack = false; // reading stopped until the replies drain
    };

    void noteAuthenticated(const QString& peer);
    void pump();
    void schedulePump();
    void onBytesWritten();
    void pumpOnce();
    bool inputExhausted() const;
    // More reply bytes wait to be sent than the write-behind bound.
    bool repliesBackedUp() const;
    void readFromDevice();
    void consumeInput(std::size_t used);
    void feedHeader();
    void feedBody();
    void failRequest(int status, const QString& message);
    void startHandler();
    QCoro::Task<> runHandler();
    void handlerDone();
    void beginRequest();
    bool requestUnread() const;
    void closeGracefully();
    void startLingering();
    void linger();
    void abortConnection();
    void onDeviceGone();
    void maybeFinish();
    void updateIdleTimer();
    bool writable() const;
    // The device when it is a socket.
    QAbstractSocket* socket() const;
    void writeRaw(const QByteArray& bytes);
    QCoro::Task<> waitForIo();

    QCoro::Task<std::optional<QByteArray>> readChunk();
    void interruptBody();
    // Something moved: bytes arrived or drained, or the connection ended.
    void wakeWaiters();
    QByteArray startReply(int status, const HttpHeaders& headers, qint64 contentLength);
    void writeHead(int status, const HttpHeaders& headers, qint64 contentLength);
    void writeReply(int status, const HttpHeaders& headers, const QByteArray& body);
    QCoro::Task<> writeBody(QByteArray bytes);

    QPointer<QIODevice> _device;
    QString _remoteAddress;
    HttpLimits _limits;
    Handler _handler;
    std::unique_ptr<RequestParser> _parser;
    std::unique_ptr<HttpExchange> _exchange;
    QByteArray _in;
    StreamState _stream;
    RequestState _request;
    ReplyState _reply;
    PumpState _pump;
    bool _handlerRunning = false;
    bool _authenticated = false;
    int _waitingForIo = 0;
    Wakeup _wakeup;
    QTimer _headerTimer;
    QTimer _idleTimer;
    QTimer _lingerTimer;
};

} // namespace dorvo
