#include "core/link/http_connection.h"

#include "core/base/detached.h"
#include "core/base/json_fields.h"
#include "core/base/log.h"
#include "platform/platform.h"

#include <QAbstractSocket>
#include <QCoro/QCoroFuture>
#include <QSslSocket>

#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/write.hpp>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace dorvo {
namespace http = boost::beast::http;
using boost::beast::error_code;

namespace {
QByteArray replyHead(int status, const HttpHeaders& headers, qint64 contentLength, bool close)
{
    http::response_header<> head;
    head.version(11);
    head.result(unsigned(status));
    for (const auto& [name, value] : headers)
        head.insert(boost::beast::string_view(name.constData(), std::size_t(name.size())),
                    boost::beast::string_view(value.constData(), std::size_t(value.size())));
    head.set(http::field::content_length, std::to_string(contentLength));
    if (close)
        head.set(http::field::connection, "close");
    std::ostringstream out;
    out << head;
    return QByteArray::fromStdString(out.str());
}

QByteArray errorBody(const QString& message)
{
    return QByteArray::fromStdString(Json{{"error", jsonText(message)}}.dump());
}

const QByteArray jsonType = QByteArrayLiteral("application/json; charset=utf-8");

// Reply bytes still held by Qt, before and (for TLS) after encryption. QSslSocket encrypts
// what is written at the next turn of the loop and counts it apart from then on.
qint64 unsentBytes(const QIODevice& device)
{
    const auto* tls = qobject_cast<const QSslSocket*>(&device);
    return device.bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}
} // namespace

HttpConnection::HttpConnection(QIODevice* device, QString remoteAddress, HttpLimits limits, Handler handler,
                               QObject* parent)
    : QObject(parent), _device(device), _remoteAddress(std::move(remoteAddress)), _limits(limits),
      _handler(std::move(handler))
{
    device->setParent(this);
    if (auto* socket = qobject_cast<QAbstractSocket*>(device)) {
        // A small socket buffer lets TCP hold the sender back while the handler is busy.
        socket->setReadBufferSize(64 * 1024);
        connect(socket, &QAbstractSocket::disconnected, this, &HttpConnection::onDeviceGone);
    }
    connect(device, &QIODevice::readyRead, this, &HttpConnection::pump);
    connect(device, &QIODevice::readChannelFinished, this, [this] {
        _stream.inputEnded = true;
        pump();
    });
    connect(device, &QIODevice::bytesWritten, this, &HttpConnection::onBytesWritten);
    if (auto* tls = qobject_cast<QSslSocket*>(device))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onBytesWritten);

    _headerTimer.setSingleShot(true);
    _headerTimer.setInterval(_limits.headerTimeout);
    connect(&_headerTimer, &QTimer::timeout, this, &HttpConnection::abortConnection);
    _idleTimer.setSingleShot(true);
    _idleTimer.setInterval(_limits.idleTimeout);
    connect(&_idleTimer, &QTimer::timeout, this, &HttpConnection::abortConnection);
    _lingerTimer.setSingleShot(true);
    _lingerTimer.setInterval(_limits.lingerTimeout);
    connect(&_lingerTimer, &QTimer::timeout, this, &HttpConnection::abortConnection);

    beginRequest();
    updateIdleTimer();
    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

QAbstractSocket* HttpConnection::socket() const
{
    return qobject_cast<QAbstractSocket*>(_device.data());
}

void HttpConnection::noteAuthenticated(const QString& peer)
{
    if (std::exchange(_authenticated, true))
        return;
    Q_EMIT authenticated(peer);
}

void HttpConnection::closeAfterReply()
{
    if (!_handlerRunning)
        return closeGracefully();
    _reply.closeAfter = true;
    interruptBody();
}

void HttpConnection::beginRequest()
{
    _parser = std::make_unique<RequestParser>(std::size_t(_limits.maxHeaderBytes));
    _request = {};
    _reply = {};
}

// Moves bytes from the device through the parser. Re-entrant calls are folded into the running one.
void HttpConnection::pump()
{
    if (_pump.running) {
        _pump.again = true;
        return;
    }
    _pump.running = true;
    do {
        _pump.again = false;
        pumpOnce();
    } while (_pump.again);
    _pump.running = false;
    if (std::exchange(_pump.wake, false))
        wakeWaiters();
}

void HttpConnection::schedulePump()
{
    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
}

// Called from inside QSslSocket's transmit, which goes on using its TLS session afterwards: a
// pump run there may flush the socket, whose write error can end the connection and free that
// session under the transmit (a crash in OpenSSL). So the pump is posted, and only when someone
// waits for the drain: a handler, a reply still leaving before a close, or reading held back.
void HttpConnection::onBytesWritten()
{
    if (_idleTimer.isActive())
        _idleTimer.start();
    if (_waitingForIo == 0 && !_stream.lingering && !_pump.heldBack)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _pump.wake = true;
            pump();
        },
        Qt::QueuedConnection);
}

void HttpConnection::pumpOnce()
{
    if (_stream.lingering)
        return linger();
    // A peer that sends requests without reading the replies is not read from until they
    // drain: the replies would otherwise pile up in memory for as long as it keeps sending.
    // The idle time-out closes it if it never reads.
    _pump.heldBack = _request.stage == Stage::header && repliesBackedUp();
    if (_pump.heldBack)
        return;
    readFromDevice();
    if (_request.stage == Stage::header)
        feedHeader();
    else
        feedBody();
}

bool HttpConnection::repliesBackedUp() const
{
    return _device && unsentBytes(*_device) > _limits.writeBehindBytes;
}

bool HttpConnection::inputExhausted() const
{
    return _stream.deviceGone || (_stream.inputEnded && (!_device || _device->bytesAvailable() == 0));
}

// Reads straight into the tail of the input buffer. While a body is being read, the buffer is
// only filled as far as the parser can take, so the rest waits in the socket (and in TCP).
void HttpConnection::readFromDevice()
{
    if (!_device || !_device->isReadable())
        return;
    const auto limit = _request.stage == Stage::header ? _limits.readAheadBytes + _limits.maxHeaderBytes
                                                       : _limits.readAheadBytes - _parser->body.size();
    const auto room = std::min<qint64>(limit - _in.size(), _device->bytesAvailable());
    if (room <= 0)
        return;
    const auto start = _in.size();
    _in.resize(start + room);
    const auto read = _device->read(_in.data() + start, room);
    _in.resize(start + std::max<qint64>(read, 0));
    if (read > 0 && _idleTimer.isActive())
        _idleTimer.start();
}

// Drops the bytes the parser took. Keeps the buffer's allocation for the next read.
void HttpConnection::consumeInput(std::size_t used)
{
    const auto rest = _in.size() - qsizetype(used);
    if (rest > 0 && used > 0)
        std::memmove(_in.data(), _in.constData() + used, std::size_t(rest));
    _in.resize(rest);
}

void HttpConnection::feedHeader()
{
    if (_stream.closing || _stream.deviceGone)
        return;
    if (_in.isEmpty()) {
        if (inputExhausted())
            closeGracefully();
        return;
    }
    if (!_headerTimer.isActive())
        _headerTimer.start();
    error_code ec;
    const auto used = _parser->put(boost::asio::const_buffer(_in.constData(), std::size_t(_in.size())), ec);
    consumeInput(used);
    if (ec == http::error::header_limit)
        return failRequest(431, QStringLiteral("Request header too large"));
    if (ec && ec != http::error::need_more)
        return failRequest(400, QStringLiteral("Bad request"));
    if (!_parser->is_header_done()) {
        if (inputExhausted())
            closeGracefully();
        return;
    }
    _headerTimer.stop();
    _request.stage = Stage::handling;
    _parser->eager(true);
    _request.expectContinue = _parser->version >= 11
                              && _parser->field("expect").value_or(QByteArray()).toLower() == "100-continue";
    feedBody();
    startHandler();
}

void HttpConnection::feedBody()
{
    auto& parser = *_parser;
    while (!_stream.closing && !_request.bodyFailed && !parser.is_done() && !_in.isEmpty()
           && parser.body.size() < _limits.readAheadBytes) {
        const auto room = _limits.readAheadBytes - parser.body.size();
        const auto offered = std::min(_in.size(), room);
        error_code ec;
        const auto used = parser.put(boost::asio::const_buffer(_in.constData(), std::size_t(offered)), ec);
        consumeInput(used);
        _pump.wake = true;
        if (ec == http::error::need_more) {
            // A chunk header longer than the whole read-ahead can never complete.
            if (used == 0 && parser.body.isEmpty() && offered >= _limits.readAheadBytes)
                _request.bodyFailed = true;
            if (used == 0)
                break;
            continue;
        }
        if (ec) {
            _request.bodyFailed = true;
            break;
        }
        if (used == 0)
            break;
    }
    if (!parser.is_done() && !_request.bodyFailed && inputExhausted()) {
        _request.bodyFailed = true;
        _pump.wake = true;
    }
}

void HttpConnection::failRequest(int status, const QString& message)
{
    _headerTimer.stop();
    if (writable()) {
        const auto body = errorBody(message);
        writeRaw(replyHead(status, {{QByteArrayLiteral("Content-Type"), jsonType}}, body.size(), true) + body);
    }
    closeGracefully();
}

void HttpConnection::startHandler()
{
    _handlerRunning = true;
    _exchange.reset(new HttpExchange(*this));
    updateIdleTimer();
    // Started from the event loop so the handler never runs inside the parser's feeding.
    QMetaObject::invokeMethod(this, [this] { startDetached(runHandler()); }, Qt::QueuedConnection);
}

QCoro::Task<> HttpConnection::runHandler()
{
    try {
        co_await _handler(*_exchange);
    } catch (...) {
        logUncaught(std::current_exception());
    }
    handlerDone();
}

void HttpConnection::handlerDone()
{
    _handlerRunning = false;
    _waitingForIo = 0;
    if (!_reply.headSent && writable()) {
        try {
            writeReply(500, {{QByteArrayLiteral("Content-Type"), jsonType}}, errorBody(QStringLiteral("No reply")));
        } catch (const std::exception&) {
        }
    }
    const bool complete = _reply.headSent && _reply.left == 0;
    if (!complete)
        abortConnection();
    else if (_reply.closeAfter || !_parser->is_done() || (inputExhausted() && _in.isEmpty()))
        closeGracefully();
    else if (!_stream.closing && !_stream.deviceGone) {
        beginRequest();
        updateIdleTimer();
        // Without bytes of a next request at hand, its first bytes come with readyRead.
        if (!_in.isEmpty() || (_device && _device->bytesAvailable() > 0) || inputExhausted())
            schedulePump();
    }
    maybeFinish();
}

// Whether the peer may still be sending what belongs to the request just refused.
bool HttpConnection::requestUnread() const
{
    return !_parser->is_done() || !_in.isEmpty() || (_device && _device->bytesAvailable() > 0);
}

void HttpConnection::closeGracefully()
{
    if (_stream.closing || _stream.deviceGone)
        return;
    _stream.closing = true;
    _headerTimer.stop();
    auto* socket = this->socket();
    if (!socket) {
        if (_device)
            _device->close();
        onDeviceGone();
        return;
    }
    if (requestUnread() && !inputExhausted())
        return startLingering();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        onDeviceGone();
    else
        updateIdleTimer(); // a peer that never reads does not keep the socket
}

// Closing a TCP connection with unread input resets it, and a reset can destroy the reply
// before the peer reads it. So the reply is sent, the sending direction shut down (the peer
// sees the end of the reply), and input is read and dropped until the peer closes too, or
// until the linger bounds pass. QSslSocket cannot send a TLS close_notify without closing the
// socket, so the end is the TCP one; the reply's length frames it anyway.
void HttpConnection::startLingering()
{
    _stream.lingering = true;
    _in.clear();
    _in.squeeze();
    updateIdleTimer(); // bounds the wait for the reply to leave
    schedulePump();
}

void HttpConnection::linger()
{
    auto* socket = this->socket();
    if (!socket || _stream.deviceGone)
        return;
    while (socket->bytesAvailable() > 0 && _stream.dropped <= _limits.lingerBytes) {
        char scrap[16 * 1024];
        const auto read = socket->read(scrap, sizeof scrap);
        if (read <= 0)
            break;
        _stream.dropped += read;
    }
    if (!_stream.halfClosed) {
        socket->flush();
        if (unsentBytes(*socket) > 0)
            return; // the rest of the reply is still on its way out; bytesWritten comes back here
        platform::shutdownSending(socket->socketDescriptor());
        _stream.halfClosed = true;
        _idleTimer.stop();
        _lingerTimer.start();
    }
    if (_stream.dropped > _limits.lingerBytes || inputExhausted())
        abortConnection();
}

void HttpConnection::abortConnection()
{
    _stream.closing = true;
    _lingerTimer.stop();
    if (auto* socket = this->socket())
        socket->abort();
    else if (_device)
        _device->close();
    onDeviceGone();
}

void HttpConnection::onDeviceGone()
{
    if (_stream.deviceGone)
        return;
    _stream.deviceGone = true;
    _headerTimer.stop();
    _idleTimer.stop();
    _lingerTimer.stop();
    if (_request.stage == Stage::handling && _parser && !_parser->is_done())
        _request.bodyFailed = true;
    if (_pump.running)
        _pump.wake = true;
    else
        wakeWaiters();
    maybeFinish();
}

void HttpConnection::maybeFinish()
{
    if (_stream.finished || _handlerRunning || !_stream.deviceGone)
        return;
    _stream.finished = true;
    Q_EMIT finished();
}

void HttpConnection::updateIdleTimer()
{
    const bool waiting = !_stream.deviceGone && !_stream.halfClosed && (!_handlerRunning || _waitingForIo > 0);
    if (!waiting)
        _idleTimer.stop();
    else if (!_idleTimer.isActive())
        _idleTimer.start();
}

bool HttpConnection::writable() const
{
    return _device && !_stream.deviceGone && !_stream.closing && _device->isWritable();
}

void HttpConnection::writeRaw(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (!writable() || _device->write(bytes) != bytes.size()) {
        abortConnection();
        throw std::runtime_error("The connection is closed");
    }
    if (_idleTimer.isActive())
        _idleTimer.start();
}

void HttpConnection::interruptBody()
{
    _request.bodyFailed = true;
    wakeWaiters();
}

void HttpConnection::wakeWaiters()
{
    // The waiters resume from the event loop, never from inside the caller.
    _wakeup.notify();
}

QCoro::Task<> HttpConnection::waitForIo()
{
    ++_waitingForIo;
    updateIdleTimer();
    auto woken = _wakeup.next();
    co_await woken;
    if (_waitingForIo > 0)
        --_waitingForIo;
    updateIdleTimer();
}

QCoro::Task<std::optional<QByteArray>> HttpConnection::readChunk()
{
    for (;;) {
        auto& parser = *_parser;
        if (!parser.body.isEmpty()) {
            auto chunk = std::exchange(parser.body, QByteArray());
            if (!parser.is_done()) // the rest of the body waits in the socket for room
                schedulePump();
            co_return chunk;
        }
        if (parser.is_done())
            co_return std::nullopt;
        if (_request.bodyFailed || _stream.deviceGone || _stream.closing)
            throw BodyInterrupted();
        if (_request.expectContinue && !_request.continueSent && !_reply.headSent) {
            _request.continueSent = true;
            writeRaw(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        }
        co_await waitForIo();
    }
}

// The head of the reply about to be written; throws when one was already started.
QByteArray HttpConnection::startReply(int status, const HttpHeaders& headers, qint64 contentLength)
{
    if (_reply.headSent)
        throw std::logic_error("Header already sent");
    if (!writable())
        throw std::runtime_error("The connection is closed");
    const auto& parser = *_parser;
    _reply.closeAfter = _reply.closeAfter || !parser.is_header_done() || !parser.keep_alive() || !parser.is_done()
                        || _request.bodyFailed;
    return replyHead(status, headers, contentLength, _reply.closeAfter);
}

void HttpConnection::writeHead(int status, const HttpHeaders& headers, qint64 contentLength)
{
    writeRaw(startReply(status, headers, contentLength));
    _reply.headSent = true;
    _reply.left = contentLength;
}

// A whole reply in one write, so that it leaves in as few packets as it fits in.
void HttpConnection::writeReply(int status, const HttpHeaders& headers, const QByteArray& body)
{
    writeRaw(startReply(status, headers, body.size()) + body);
    _reply.headSent = true;
    _reply.left = 0;
}

QCoro::Task<> HttpConnection::writeBody(QByteArray bytes)
{
    if (bytes.size() > _reply.left)
        throw std::logic_error("Reply body longer than its length");
    writeRaw(bytes);
    _reply.left -= bytes.size();
    while (writable() && repliesBackedUp())
        co_await waitForIo();
    if (_stream.deviceGone)
        throw std::runtime_error("The connection is closed");
}

} // namespace dorvo
