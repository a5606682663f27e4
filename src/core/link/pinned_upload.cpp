#include "core/link/pinned_upload.h"

#include "core/link/tls_pin.h"
#include "core/base/wakeup.h"

#include <QCoro/QCoroFuture>
#include <QIODevice>
#include <QNetworkProxy>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/parser.hpp>


namespace dorvo {
namespace {
namespace http = boost::beast::http;
using Kind = PeerNetworkError::Kind;

// The body is read in pieces of this size, and written while the socket holds less than
// `writeAhead` bytes not yet sent: that bounds the memory an upload takes.
constexpr qint64 pieceBytes = 256 * 1024;
constexpr qint64 writeAhead = 1024 * 1024;
// Handed to the socket in slices of this size: its buffers then allocate small blocks, which the
// allocator reuses, instead of fresh pages for every piece.
constexpr qint64 sliceBytes = 32 * 1024;
constexpr std::size_t replyHeaderLimit = 16 * 1024;
constexpr std::uint64_t replyBodyLimit = 1024 * 1024;

QByteArray requestHead(const UploadTarget& target, qint64 length)
{
    QByteArray head = target.method + ' ' + target.pathAndQuery.toUtf8() + " HTTP/1.1\r\n";
    head += "Host: " + target.host.toUtf8() + ':' + QByteArray::number(target.port) + "\r\n";
    head += "Content-Type: " + target.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto& [name, value] : target.headers)
        head += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
    head += "\r\n";
    return head;
}

QString keyOf(const UploadTarget& target)
{
    return target.fingerprint + u'@' + target.host + u':' + QString::number(target.port);
}

// One upload on its own pinned connection, new or kept from an earlier upload.
class PinnedPut : public QObject {
public:
    PinnedPut(UploadTarget target, std::unique_ptr<QSslSocket> kept, Milliseconds connectLimit,
              Milliseconds stallLimit);
    ~PinnedPut() override;
    // The connection, when it can carry another request.
    std::unique_ptr<QSslSocket> reusable();

    QCoro::Task<PutReply> run(QIODevice* body, qint64 length);
    void abort();

private:
    enum class Failure { none, pinRefused, connectTimedOut, stalled, aborted, badReply, tooLarge };

    QCoro::Task<> connectEncrypted();
    QCoro::Task<> sendBody(QIODevice* body, qint64 length);
    QCoro::Task<> awaitReply();
    // Whether the reply is whole now that the connection has closed.
    bool endsByClosing();
    void readReply();
    void weighDeclaredBody();
    void throwIfFailed() const;
    [[noreturn]] void throwFailure() const;
    QCoro::Task<> nextEvent();

    UploadTarget _target;
    std::unique_ptr<QSslSocket> _socket;
    QTimer _connectTimer;
    // Runs from the end of the handshake; every byte that moves either way starts it again.
    QTimer _stallTimer;
    Wakeup _wakeup;
    Failure _failure = Failure::none;
    qint64 _unsent = 0; // body bytes not written when the reply came
    QByteArray _in;
    http::response_parser<http::string_body> _reply;
};

PinnedPut::PinnedPut(UploadTarget target, std::unique_ptr<QSslSocket> kept, Milliseconds connectLimit,
                     Milliseconds stallLimit)
    : _target(std::move(target)), _socket(kept ? std::move(kept) : std::make_unique<QSslSocket>())
{
    if (!_socket->isEncrypted()) {
        _socket->setProxy(QNetworkProxy::NoProxy);
        _socket->setSslConfiguration(pinnedTls());
    }
    _reply.header_limit(replyHeaderLimit);
    _reply.body_limit(replyBodyLimit);
    _connectTimer.setSingleShot(true);
    _connectTimer.setInterval(connectLimit);
    _stallTimer.setSingleShot(true);
    _stallTimer.setInterval(stallLimit);

    const auto wake = [this] { _wakeup.notify(); };
    const auto moved = [this] {
        if (_stallTimer.isActive())
            _stallTimer.start();
        _wakeup.notify();
    };
    const auto failWith = [this](Failure failure) {
        return [this, failure] {
            _failure = failure;
            _socket->abort();
            _wakeup.notify();
        };
    };
    connect(&_connectTimer, &QTimer::timeout, this, failWith(Failure::connectTimedOut));
    // A device that stops reading, or vanished without a reset, would leave the upload
    // waiting on TCP for many minutes.
    connect(&_stallTimer, &QTimer::timeout, this, failWith(Failure::stalled));
    connect(_socket.get(), &QSslSocket::sslErrors, this, [this] {
        // Without ignoring, the handshake fails on its own; the mark tells why.
        if (matchesPin(_socket->peerCertificate(), _target.fingerprint))
            _socket->ignoreSslErrors();
        else
            _failure = Failure::pinRefused;
    });
    connect(_socket.get(), &QSslSocket::encrypted, this, [this] {
        if (!matchesPin(_socket->peerCertificate(), _target.fingerprint)) {
            _failure = Failure::pinRefused;
            _socket->abort();
        }
        _wakeup.notify();
    });
    connect(_socket.get(), &QSslSocket::readyRead, this, [this, moved] {
        readReply();
        moved();
    });
    connect(_socket.get(), &QSslSocket::connected, this, [this] {
        // The request head and the reply's wait for it must not sit out a delayed acknowledgement.
        _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    });
    connect(_socket.get(), &QSslSocket::bytesWritten, this, moved);
    connect(_socket.get(), &QSslSocket::encryptedBytesWritten, this, moved);
    connect(_socket.get(), &QSslSocket::disconnected, this, wake);
    connect(_socket.get(), &QSslSocket::errorOccurred, this, wake);
}

QCoro::Task<> PinnedPut::nextEvent()
{
    auto woken = _wakeup.next();
    co_await woken;
}

void PinnedPut::abort()
{
    if (_failure == Failure::none)
        _failure = Failure::aborted;
    _socket->abort();
    _wakeup.notify();
}

QCoro::Task<PutReply> PinnedPut::run(QIODevice* body, qint64 length)
{
    connect(body, &QIODevice::readyRead, this, [this] { _wakeup.notify(); });
    auto connecting = connectEncrypted();
    co_await connecting;
    _stallTimer.start();
    _socket->write(requestHead(_target, length));
    auto sending = sendBody(body, length);
    co_await sending;
    auto replying = awaitReply();
    co_await replying;
    const auto& message = _reply.get();
    co_return PutReply{int(message.result_int()), QByteArray::fromStdString(message.body())};
}

PinnedPut::~PinnedPut()
{
    // The socket outlives the members its signals would touch.
    if (_socket)
        _socket->disconnect(this);
}

std::unique_ptr<QSslSocket> PinnedPut::reusable()
{
    if (_failure != Failure::none || _unsent > 0 || !_reply.is_done() || !_reply.keep_alive() || !_in.isEmpty()
        || _socket->state() != QAbstractSocket::ConnectedState || _socket->bytesAvailable() > 0)
        return nullptr;
    _socket->disconnect(this);
    return std::move(_socket);
}

QCoro::Task<> PinnedPut::connectEncrypted()
{
    if (_socket->isEncrypted())
        co_return;
    _socket->connectToHostEncrypted(_target.host, quint16(_target.port));
    _connectTimer.start();
    while (!_socket->isEncrypted()) {
        throwIfFailed();
        if (_socket->state() == QAbstractSocket::UnconnectedState)
            throwFailure();
        co_await nextEvent();
    }
    _connectTimer.stop();
    throwIfFailed();
}

QCoro::Task<> PinnedPut::sendBody(QIODevice* body, qint64 length)
{
    QByteArray piece(std::min(pieceBytes, length), Qt::Uninitialized);
    for (_unsent = length; _unsent > 0 && !_reply.is_done();) {
        throwIfFailed();
        if (_socket->state() != QAbstractSocket::ConnectedState)
            throwFailure();
        if (_socket->bytesToWrite() + _socket->encryptedBytesToWrite() >= writeAhead) {
            co_await nextEvent();
            continue;
        }
        const auto read = body->read(piece.data(), std::min<qint64>(piece.size(), _unsent));
        if (read == 0 && !body->atEnd()) {
            co_await nextEvent(); // a body that streams in: wait for more
            continue;
        }
        if (read <= 0) {
            _socket->abort();
            throw PeerNetworkError(Kind::network, QStringLiteral("The upload body ended before %1 bytes").arg(length));
        }
        for (qint64 sliced = 0; sliced < read; sliced += sliceBytes)
            _socket->write(piece.constData() + sliced, std::min(sliceBytes, read - sliced));
        _unsent -= read;
    }
}

QCoro::Task<> PinnedPut::awaitReply()
{
    while (!_reply.is_done()) {
        throwIfFailed();
        if (_socket->state() != QAbstractSocket::UnconnectedState)
            co_await nextEvent();
        else if (!endsByClosing())
            throwFailure();
    }
}

bool PinnedPut::endsByClosing()
{
    readReply();
    if (!_reply.is_header_done() || _reply.is_done() || _failure != Failure::none)
        return _reply.is_done();
    // A reply without a declared length ends where the device closes the connection.
    boost::beast::error_code ec;
    _reply.put_eof(ec);
    return !ec;
}

void PinnedPut::readReply()
{
    _in += _socket->readAll();
    while (!_in.isEmpty() && !_reply.is_done() && _failure == Failure::none) {
        boost::beast::error_code ec;
        const auto used = _reply.put(boost::asio::const_buffer(_in.constData(), std::size_t(_in.size())), ec);
        _in.remove(0, qsizetype(used));
        if (ec == http::error::need_more)
            break;
        if (ec)
            _failure = ec == http::error::body_limit ? Failure::tooLarge : Failure::badReply;
        else if (_reply.is_header_done() && !_reply.eager())
            weighDeclaredBody();
    }
}

void PinnedPut::weighDeclaredBody()
{
    // The parser stops after the head: it would set room aside for a declared body before
    // weighing it against its limit, and a device could declare terabytes.
    if (_reply.content_length().value_or(0) > replyBodyLimit)
        _failure = Failure::tooLarge;
    _reply.eager(true);
}

void PinnedPut::throwIfFailed() const
{
    if (_failure != Failure::none)
        throwFailure();
}

void PinnedPut::throwFailure() const
{
    switch (_failure) {
    case Failure::pinRefused:
        throw PeerNetworkError(Kind::tls, QStringLiteral("The device's certificate does not match its pairing"));
    case Failure::connectTimedOut:
        throw PeerNetworkError(Kind::network, QStringLiteral("Connection timed out"));
    case Failure::stalled:
        throw PeerNetworkError(Kind::network, QStringLiteral("No bytes moved for %1 ms").arg(_stallTimer.interval()));
    case Failure::aborted:
        throw PeerNetworkError(Kind::network, QStringLiteral("Upload aborted"));
    case Failure::badReply:
        throw PeerNetworkError(Kind::network, QStringLiteral("The device sent a broken reply"));
    case Failure::tooLarge:
        throw ReplyTooLarge(qint64(replyBodyLimit));
    case Failure::none:
        break;
    }
    switch (_socket->error()) {
    case QAbstractSocket::SslHandshakeFailedError:
        throw PeerNetworkError(Kind::tls, _socket->errorString());
    case QAbstractSocket::SocketTimeoutError:
        throw PeerNetworkError(Kind::timeout, _socket->errorString());
    case QAbstractSocket::UnknownSocketError:
        throw PeerNetworkError(Kind::network, QStringLiteral("The connection closed before the reply"));
    default:
        throw PeerNetworkError(Kind::network, _socket->errorString());
    }
}
} // namespace

UploadSockets::~UploadSockets()
{
    // Ends the watches first: a socket being deleted still reports its disconnection.
    for (auto& [key, idle] : _idle)
        delete idle.watch;
}

std::unique_ptr<QSslSocket> UploadSockets::take(const QString& key)
{
    const auto found = _idle.find(key);
    if (found == _idle.end())
        return nullptr;
    auto socket = std::move(found->second.socket);
    delete found->second.watch; // ends the watch on the idle connection
    _idle.erase(found);
    return socket;
}

void UploadSockets::keep(const QString& key, std::unique_ptr<QSslSocket> socket)
{
    auto* raw = socket.get();
    auto* watch = new QObject(raw);
    const auto drop = [this, raw] {
        for (auto it = _idle.begin(); it != _idle.end(); ++it) {
            if (it->second.socket.get() == raw) {
                // Deleted later: this runs inside one of the socket's own signals.
                it->second.socket.release()->deleteLater();
                _idle.erase(it);
                return;
            }
        }
    };
    // A connection closed or spoken on while idle is useless; so is one idle for too long.
    QObject::connect(raw, &QSslSocket::disconnected, watch, drop);
    QObject::connect(raw, &QSslSocket::readyRead, watch, drop);
    QTimer::singleShot(_idleLimit, watch, drop);
    _idle.emplace(key, Idle{std::move(socket), watch});
}

QCoro::Task<PutReply> pinnedPut(UploadTarget target, QIODevice* body, qint64 length,
                                 std::function<void(AbortUpload)> onRequest, UploadLimits limits,
                                 UploadSockets* sockets)
{
    const auto key = keyOf(target);
    PinnedPut put(std::move(target), sockets ? sockets->take(key) : nullptr, limits.connect, limits.stall);
    if (onRequest) {
        onRequest([guard = QPointer<PinnedPut>(&put)] {
            if (guard)
                guard->abort();
        });
    }
    auto running = put.run(body, length);
    auto reply = co_await running;
    if (auto socket = put.reusable(); socket && sockets)
        sockets->keep(key, std::move(socket));
    co_return reply;
}

} // namespace dorvo
