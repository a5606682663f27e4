#include "core/link/http_connection.h"

#include "core/base/detached.h"
#include "core/base/json_fields.h"
#include "core/base/log.h"

#include <QAbstractSocket>
#include <QCoro/QCoroFuture>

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
constexpr qsizetype streamChunkBytes = 256 * 1024;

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
} // namespace

// ---- HttpExchange: the handler's view of its request ----

const QByteArray& HttpExchange::method() const
{
    return _connection._parser->method;
}

QByteArray HttpExchange::path() const
{
    const auto& target = _connection._parser->target;
    const auto question = target.indexOf('?');
    return question < 0 ? target : target.left(question);
}

QUrlQuery HttpExchange::query() const
{
    const auto& target = _connection._parser->target;
    const auto question = target.indexOf('?');
    return question < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(question + 1)));
}

QString HttpExchange::queryValue(const QString& key) const
{
    return query().queryItemValue(key, QUrl::FullyDecoded);
}

const QString& HttpExchange::remoteAddress() const
{
    return _connection._remoteAddress;
}

std::optional<QByteArray> HttpExchange::header(QByteArrayView name) const
{
    return _connection._parser->field(name.toByteArray().toLower());
}

std::optional<quint64> HttpExchange::contentLength() const
{
    return _connection._parser->contentLength;
}

QCoro::Task<std::optional<QByteArray>> HttpExchange::readChunk()
{
    return _connection.readChunk();
}

QCoro::Task<QByteArray> HttpExchange::readAll(qsizetype limit)
{
    const auto tooLarge = [] { return DorvoException(QStringLiteral("Request body too large"), 413); };
    if (const auto length = contentLength(); length && *length > quint64(limit))
        throw tooLarge();
    QByteArray body;
    for (;;) {
        // Not a loop condition: GCC 12 mishandles an awaited temporary there.
        const auto chunk = co_await readChunk();
        if (!chunk)
            break;
        if (body.size() + chunk->size() > limit)
            throw tooLarge();
        body.append(*chunk);
    }
    co_return body;
}

QCoro::Task<> HttpExchange::discardBody()
{
    // Not `while (co_await readChunk())`: GCC 12 mishandles the awaited temporary in a bare loop
    // condition and resumes a finished frame once the body has ended.
    for (;;) {
        const auto chunk = co_await readChunk();
        if (!chunk)
            break;
    }
}

void HttpExchange::interrupt()
{
    _connection.interruptBody();
}

bool HttpExchange::headersSent() const
{
    return _connection._headSent;
}

void HttpExchange::writeHead(int status, const HttpHeaders& headers, qint64 contentLength)
{
    _connection.writeHead(status, headers, contentLength);
}

QCoro::Task<> HttpExchange::writeBody(QByteArray bytes)
{
    return _connection.writeBody(std::move(bytes));
}

void HttpExchange::reply(int status, const QByteArray& contentType, const QByteArray& body, const HttpHeaders& extra)
{
    auto headers = extra;
    headers.prepend({QByteArrayLiteral("Content-Type"), contentType});
    _connection.writeHead(status, headers, body.size());
    _connection.writeRaw(body);
    _connection._replyLeft = 0;
}

QCoro::Task<> HttpExchange::replyFrom(int status, const HttpHeaders& headers, QIODevice& source, qint64 length)
{
    _connection.writeHead(status, headers, length);
    while (_connection._replyLeft > 0) {
        const auto piece = source.read(std::min<qint64>(streamChunkBytes, _connection._replyLeft));
        if (piece.isEmpty())
            throw std::runtime_error("The file ended before its length");
        co_await _connection.writeBody(piece);
    }
}

// ---- HttpConnection ----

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
        _inputEnded = true;
        pump();
    });
    connect(device, &QIODevice::bytesWritten, this, [this] {
        if (_idleTimer.isActive())
            _idleTimer.start();
        _wake = true;
        pump();
    });

    _headerTimer.setSingleShot(true);
    _headerTimer.setInterval(_limits.headerTimeout);
    connect(&_headerTimer, &QTimer::timeout, this, &HttpConnection::abortConnection);
    _idleTimer.setSingleShot(true);
    _idleTimer.setInterval(_limits.idleTimeout);
    connect(&_idleTimer, &QTimer::timeout, this, &HttpConnection::abortConnection);

    beginRequest();
    updateIdleTimer();
    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::beginRequest()
{
    _parser = std::make_unique<RequestParser>(std::size_t(_limits.maxHeaderBytes));
    _stage = Stage::header;
    _bodyFailed = false;
    _headSent = false;
    _replyLeft = 0;
    _closeAfterReply = false;
    _continueSent = false;
}

// Moves bytes from the device through the parser. Re-entrant calls are folded into the running one.
void HttpConnection::pump()
{
    if (_pumping) {
        _pumpAgain = true;
        return;
    }
    _pumping = true;
    do {
        _pumpAgain = false;
        pumpOnce();
    } while (_pumpAgain);
    _pumping = false;
    if (std::exchange(_wake, false))
        wakeWaiters();
}

void HttpConnection::schedulePump()
{
    QMetaObject::invokeMethod(this, &HttpConnection::pump, Qt::QueuedConnection);
}

void HttpConnection::pumpOnce()
{
    readFromDevice();
    if (_stage == Stage::header)
        feedHeader();
    else
        feedBody();
}

bool HttpConnection::inputExhausted() const
{
    return _deviceGone || (_inputEnded && (!_device || _device->bytesAvailable() == 0));
}

// Reads straight into the tail of the input buffer. While a body is being read, the buffer is
// only filled as far as the parser can take, so the rest waits in the socket (and in TCP).
void HttpConnection::readFromDevice()
{
    if (!_device || !_device->isReadable())
        return;
    const auto limit = _stage == Stage::header ? _limits.readAheadBytes + _limits.maxHeaderBytes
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
    if (_closing || _deviceGone)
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
    _stage = Stage::handling;
    _parser->eager(true);
    _expectContinue = _parser->version >= 11
                      && _parser->field("expect").value_or(QByteArray()).toLower() == "100-continue";
    feedBody();
    startHandler();
}

void HttpConnection::feedBody()
{
    auto& parser = *_parser;
    while (!_closing && !_bodyFailed && !parser.is_done() && !_in.isEmpty()
           && parser.body.size() < _limits.readAheadBytes) {
        const auto room = _limits.readAheadBytes - parser.body.size();
        const auto offered = std::min(_in.size(), room);
        error_code ec;
        const auto used = parser.put(boost::asio::const_buffer(_in.constData(), std::size_t(offered)), ec);
        consumeInput(used);
        _wake = true;
        if (ec == http::error::need_more) {
            // A chunk header longer than the whole read-ahead can never complete.
            if (used == 0 && parser.body.isEmpty() && offered >= _limits.readAheadBytes)
                _bodyFailed = true;
            if (used == 0)
                break;
            continue;
        }
        if (ec) {
            _bodyFailed = true;
            break;
        }
        if (used == 0)
            break;
    }
    if (!parser.is_done() && !_bodyFailed && inputExhausted()) {
        _bodyFailed = true;
        _wake = true;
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
    if (!_headSent && writable()) {
        try {
            const auto body = errorBody(QStringLiteral("No reply"));
            writeHead(500, {{QByteArrayLiteral("Content-Type"), jsonType}}, body.size());
            writeRaw(body);
            _replyLeft = 0;
        } catch (const std::exception&) {
        }
    }
    const bool complete = _headSent && _replyLeft == 0;
    if (!complete)
        abortConnection();
    else if (_closeAfterReply || !_parser->is_done() || (inputExhausted() && _in.isEmpty()))
        closeGracefully();
    else if (!_closing && !_deviceGone) {
        beginRequest();
        updateIdleTimer();
        schedulePump();
    }
    maybeFinish();
}

void HttpConnection::closeGracefully()
{
    if (_closing || _deviceGone)
        return;
    _closing = true;
    _headerTimer.stop();
    if (auto* socket = qobject_cast<QAbstractSocket*>(_device.data())) {
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            onDeviceGone();
        else
            updateIdleTimer(); // a peer that never reads does not keep the socket
    } else {
        if (_device)
            _device->close();
        onDeviceGone();
    }
}

void HttpConnection::abortConnection()
{
    _closing = true;
    if (auto* socket = qobject_cast<QAbstractSocket*>(_device.data()))
        socket->abort();
    else if (_device)
        _device->close();
    onDeviceGone();
}

void HttpConnection::onDeviceGone()
{
    if (_deviceGone)
        return;
    _deviceGone = true;
    _headerTimer.stop();
    _idleTimer.stop();
    if (_stage == Stage::handling && _parser && !_parser->is_done())
        _bodyFailed = true;
    if (_pumping)
        _wake = true;
    else
        wakeWaiters();
    maybeFinish();
}

void HttpConnection::maybeFinish()
{
    if (_finished || _handlerRunning || !_deviceGone)
        return;
    _finished = true;
    Q_EMIT finished();
}

void HttpConnection::updateIdleTimer()
{
    const bool waiting = !_deviceGone && (!_handlerRunning || _waitingForIo > 0);
    if (!waiting)
        _idleTimer.stop();
    else if (!_idleTimer.isActive())
        _idleTimer.start();
}

bool HttpConnection::writable() const
{
    return _device && !_deviceGone && !_closing && _device->isWritable();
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
    _bodyFailed = true;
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
    const auto woken = _wakeup.next();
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
            schedulePump();
            co_return chunk;
        }
        if (parser.is_done())
            co_return std::nullopt;
        if (_bodyFailed || _deviceGone || _closing)
            throw BodyInterrupted();
        if (_expectContinue && !_continueSent && !_headSent) {
            _continueSent = true;
            writeRaw(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        }
        co_await waitForIo();
    }
}

void HttpConnection::writeHead(int status, const HttpHeaders& headers, qint64 contentLength)
{
    if (_headSent)
        throw std::logic_error("Header already sent");
    if (!writable())
        throw std::runtime_error("The connection is closed");
    const auto& parser = *_parser;
    _closeAfterReply = _closeAfterReply || !parser.is_header_done() || !parser.keep_alive() || !parser.is_done()
                       || _bodyFailed;
    writeRaw(replyHead(status, headers, contentLength, _closeAfterReply));
    _headSent = true;
    _replyLeft = contentLength;
}

QCoro::Task<> HttpConnection::writeBody(QByteArray bytes)
{
    if (bytes.size() > _replyLeft)
        throw std::logic_error("Reply body longer than its length");
    writeRaw(bytes);
    _replyLeft -= bytes.size();
    while (writable() && _device->bytesToWrite() > _limits.writeBehindBytes)
        co_await waitForIo();
    if (_deviceGone)
        throw std::runtime_error("The connection is closed");
}

} // namespace dorvo
