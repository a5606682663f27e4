/*
 * Gives a handler its view of one request and its reply. Reads come straight from the owning
 * connection's parser and reply state, and reads and writes are forwarded to the connection. Body
 * reading builds readAll and discardBody on readChunk, whose empty optional marks the end. A reply
 * is either written whole with reply, or started with writeHead and fed through writeBody;
 * replyFrom does the latter in bounded pieces.
 */
#include "core/link/http_exchange.h"

#include "core/link/http_connection.h"

#include <stdexcept>

namespace dorvo {
namespace {
// The largest piece replyFrom reads from its source per write. Only one piece is held while the
// socket drains, e.g. a 300 KiB file goes out as 256 KiB, then 44 KiB.
constexpr qsizetype streamChunkBytes = 256 * 1024;
} // namespace

void HttpExchange::markAuthenticated(const QString& peer)
{
    // Set before telling the connection, so authenticated() is already true by the time the
    // connection learns the peer.
    _authenticated = true;
    _connection.noteAuthenticated(peer);
}

const QByteArray& HttpExchange::method() const
{
    return _connection._parser->method;
}

QByteArray HttpExchange::path() const
{
    const auto& target = _connection._parser->target;
    const auto question = target.indexOf('?');
    // Everything before the first '?', untouched; "/files?x=1" gives "/files", and a target with
    // no '?' is returned whole.
    return question < 0 ? target : target.left(question);
}

QUrlQuery HttpExchange::query() const
{
    const auto& target = _connection._parser->target;
    const auto question = target.indexOf('?');
    if (question < 0)
        return QUrlQuery();
    // Phone clients build queries the form way, with "+" for a space.
    auto text = QString::fromUtf8(target.mid(question + 1));
    // Replacing before QUrlQuery decodes turns "a+b" into "a%20b", which decodes to "a b", while a
    // literal plus sent as %2B is not touched here and still decodes to "+".
    text.replace(u'+', QStringLiteral("%20"));
    return QUrlQuery(text);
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
    // The name is lower-cased before the lookup, so "Content-Type" and "content-type" find the
    // same field.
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
    const auto length = contentLength();
    // A declared length over the limit is refused before any body is read, e.g. limit 1000 with
    // Content-Length 5000 throws 413 at once.
    if (length && *length > quint64(limit))
        throw tooLarge();
    QByteArray body;
    // Reserving only happens once the declared length has passed the limit check, so the
    // allocation is bounded by `limit`.
    if (length)
        body.reserve(qsizetype(*length));
    for (;;) {
        // Not a loop condition: GCC 12 mishandles an awaited temporary there.
        const auto chunk = co_await readChunk();
        if (!chunk)
            break;
        // Checked per chunk as well, for a body with no declared length: with limit 10, 8 bytes
        // held plus a 4-byte chunk gives 12 and throws.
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
    return _connection._reply.headSent;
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
    _connection.writeReply(status, headers, body);
}

QCoro::Task<> HttpExchange::replyFrom(int status, const HttpHeaders& headers, QIODevice& source, qint64 length)
{
    _connection.writeHead(status, headers, length);
    // Loops on the connection's count of body bytes still owed, not a local counter, so each piece
    // is sized to what remains of `length`.
    while (_connection._reply.left > 0) {
        const auto piece = source.read(std::min<qint64>(streamChunkBytes, _connection._reply.left));
        // An empty read means the source ended or failed early. The head already promised `length`
        // bytes, so the reply cannot be completed.
        if (piece.isEmpty())
            throw std::runtime_error("The file ended before its length");
        co_await _connection.writeBody(piece);
    }
}

} // namespace dorvo
