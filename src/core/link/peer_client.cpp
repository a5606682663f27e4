/*
 * Sends JSON and byte requests to paired devices over HTTPS, and accepts a certificate only when
 * it matches the fingerprint stored for that device. Each request's path picks a lane. The upload
 * lane goes through pinnedPut on a socket kept in the client's UploadSockets. The other lanes use
 * a QNetworkAccessManager cached per fingerprint and lane. Each manager reply gets a connect timer
 * and a size cap, which set a property on the reply before aborting it; finish waits for the reply
 * and turns those properties or the reply's error into PeerNetworkError or ReplyTooLarge. A reply
 * that carries an HTTP status goes through _readJson, which turns a status of 400 or more into
 * DorvoException.
 */
#include "core/link/peer_client.h"

#include "core/base/dorvo_exception.h"
#include "core/base/json_parse.h"
#include "core/link/pinned_upload.h"
#include "core/link/tls_pin.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <limits>

namespace dorvo {
namespace {
using Kind = PeerNetworkError::Kind;

// Marks set on a reply by the client's own checks, read when the reply has failed.
constexpr const char* pinRefusedMark = "dorvoPinRefused";
constexpr const char* connectTimedOutMark = "dorvoConnectTimedOut";
constexpr const char* tooLargeMark = "dorvoTooLarge";
constexpr qint64 mib = 1024 * 1024;

// Deleter for ReplyPtr, so a coroutine that leaves by a throw still aborts an unfinished reply;
// the delete itself is left to the event loop through deleteLater.
struct ReplyDisposer {
    void operator()(QNetworkReply* reply) const
    {
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDisposer>;

bool replyMatchesPin(QNetworkReply* reply, const QString& fingerprint)
{
    return matchesPin(reply->sslConfiguration().peerCertificate(), fingerprint);
}

QNetworkRequest makeRequest(const QString& url, const Headers& headers)
{
    // Every request carries the pinned TLS configuration, HTTP/1.1 only, manual redirects, no
    // cookies and no cache, and asks for the body uncompressed.
    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    request.setSslConfiguration(pinnedTls());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The same 20 seconds the constructor gives UploadSockets, so both kinds of connection stay
    // idle for equally long.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, PeerClient::keepAliveSeconds);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("accept-encoding", "identity");
    // Caller headers are set after accept-encoding, so a caller header of that name replaces it.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name.toUtf8(), value.toUtf8());
    return request;
}

// QNetworkAccessManager has no connection time-out of its own: a new connection that has not
// finished its TLS handshake within the limit is aborted. Reused connections never start one.
void limitConnecting(QNetworkReply* reply, Milliseconds limit)
{
    // Parented to the reply, so the timer is deleted with it.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(limit);
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::encrypted, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::requestSent, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    // The mark lets throwConnectionError report a connect time-out; the abort alone would only
    // leave a cancelled error.
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(connectTimedOutMark, true);
        reply->abort();
    });
}

// A reply body longer than `limit` is cut off as soon as its length is declared or, without a
// declaration, as soon as that many bytes have come, before it can pile up in memory.
void limitReplySize(QNetworkReply* reply, qint64 limit)
{
    // The limit itself is stored as the mark, so ReplyTooLarge can name it.
    const auto refuse = [reply, limit] {
        reply->setProperty(tooLargeMark, limit);
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, refuse] {
        // Example: a thumbnail's limit is 2 MiB (2097152 bytes); a declared length of 3000000 is
        // refused before any body byte is kept.
        const auto declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limit)
            refuse();
    });
    // For /v1/fs/raw the limit is the largest qint64, so this check never refuses a download.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [limit, refuse](qint64 received, qint64) {
        if (received > limit)
            refuse();
    });
}

// Empty when no HTTP status arrived, for example when the connection failed before any header was
// read.
std::optional<int> httpStatusOf(QNetworkReply* reply)
{
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

// Errors below 100 are the connection's own (refused, reset, TLS, time-out, cancelled); the
// others come with an HTTP status and are answered by the status rules.
bool connectionFailed(QNetworkReply* reply)
{
    const auto code = int(reply->error());
    // A reply cut for size may already have a status from its headers, so the size mark also
    // counts as a failure; otherwise a 200 with a truncated body would be read as an answer.
    return (code > 0 && code < 100) || !httpStatusOf(reply) || reply->property(tooLargeMark).isValid();
}

[[noreturn]] void throwConnectionError(QNetworkReply* reply)
{
    // The marks are checked before reply->error(), because each of the client's own aborts leaves
    // only the generic cancelled error.
    if (const auto limit = reply->property(tooLargeMark); limit.isValid())
        throw ReplyTooLarge(limit.toLongLong());
    if (reply->property(pinRefusedMark).toBool())
        throw PeerNetworkError(Kind::tls, QStringLiteral("The device's certificate does not match its pairing"));
    if (reply->property(connectTimedOutMark).toBool())
        throw PeerNetworkError(Kind::network, QStringLiteral("Connection timed out"));
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        throw PeerNetworkError(Kind::tls, reply->errorString());
    case QNetworkReply::TimeoutError:
        throw PeerNetworkError(Kind::timeout, reply->errorString());
    default:
        throw PeerNetworkError(Kind::network, reply->errorString());
    }
}

[[noreturn]] void throwTimedOut(QNetworkReply* reply, Milliseconds limit)
{
    // The time-out kind comes from here, not from the reply's error, and the reply is stopped
    // before the throw.
    reply->abort();
    throw PeerNetworkError(Kind::timeout, QStringLiteral("No answer within %1 ms").arg(limit.count()));
}

// Waits for the reply under an optional limit; a reply that never got an HTTP answer throws.
QCoro::Task<> finish(QNetworkReply* reply, std::optional<Milliseconds> limit)
{
    // Without a limit this waits with -1, the usual Qt value for no time-out.
    const bool finished = co_await qCoro(reply).waitForFinished(limit.value_or(Milliseconds{-1}));
    if (!finished)
        throwTimedOut(reply, *limit);
    if (connectionFailed(reply))
        throwConnectionError(reply);
}

Json readReply(QNetworkReply* reply)
{
    // The status is always present here, because finish has already thrown for a reply without
    // one.
    return PeerClient::_readJson(*httpStatusOf(reply), reply->readAll());
}

} // namespace

ReplyTooLarge::ReplyTooLarge(qint64 limit)
    : DorvoException(QStringLiteral("The phone's answer was too large (over %1 MiB)").arg(double(limit) / mib))
{
}

PeerClient::PeerClient(Identity me, Milliseconds connectLimit)
    : _me(std::move(me)), _connectLimit(connectLimit),
      _uploadSockets(std::make_unique<UploadSockets>(std::chrono::seconds(keepAliveSeconds)))
{
}

PeerClient::~PeerClient() = default;

void PeerClient::_limitConnecting(QNetworkReply* reply) const
{
    limitConnecting(reply, _connectLimit);
}

Headers PeerClient::authHeaders(const Peer& peer) const
{
    return {{QStringLiteral("x-dorvo-id"), _me.id}, {QStringLiteral("x-dorvo-key"), peer.secret}};
}

PeerClient::Lane PeerClient::laneOf(QStringView path)
{
    // Paths match exactly. "/v1/done" goes to the upload lane, the listed paths go to control, and
    // any other path, such as "/v1/fs/thumb", goes to bulk.
    static constexpr std::array controlPaths{u"/v1/pair", u"/v1/hello", u"/v1/unpair", u"/v1/offer", u"/v1/cancel"};
    if (path == u"/v1/done")
        return Lane::upload;
    const auto isControl = std::any_of(controlPaths.begin(), controlPaths.end(),
                                       [path](const char16_t* control) { return path == QStringView(control); });
    return isControl ? Lane::control : Lane::bulk;
}

qint64 PeerClient::replyLimitOf(QStringView path)
{
    if (path == u"/v1/fs/list" || path == u"/v1/fs/search")
        return 64 * mib;
    if (path == u"/v1/fs/thumb")
        return 2 * mib;
    if (path == u"/v1/offer")
        return 16 * mib;
    if (path == u"/v1/fs/raw")
        return std::numeric_limits<qint64>::max();
    // Any path not named above, pairing and hello included, gets 1 MiB.
    return mib;
}

QNetworkAccessManager* PeerClient::_client(const QString& fingerprint, Lane lane)
{
    // operator[] makes an empty slot on first use, and it is filled below; entries are only ever
    // added, so each fingerprint and lane keeps its manager while the client lives.
    auto& slot = _clients[{fingerprint, lane}];
    if (slot)
        return slot.get();
    slot = std::make_unique<QNetworkAccessManager>();
    auto* manager = slot.get();
    manager->setProxy(QNetworkProxy::NoProxy);
    // A redirect comes back as an ordinary reply and is never followed.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setStrictTransportSecurityEnabled(false);
    // The pin is the only test: a certificate is accepted exactly when it is the paired one,
    // whatever else (name, dates, issuer) the TLS layer complains about.
    QObject::connect(manager, &QNetworkAccessManager::sslErrors, manager,
                     [fingerprint](QNetworkReply* reply, const QList<QSslError>&) {
                         // ignoreSslErrors applies to this reply only; without it the handshake
                         // fails, and the mark makes throwConnectionError report the tls kind.
                         if (replyMatchesPin(reply, fingerprint))
                             reply->ignoreSslErrors();
                         else
                             reply->setProperty(pinRefusedMark, true);
                     });
    // Every certificate fails verification (no authority is trusted), so this never fires for a
    // foreign one; it guards against a handshake that somehow passed without the pin test.
    QObject::connect(manager, &QNetworkAccessManager::encrypted, manager, [fingerprint](QNetworkReply* reply) {
        if (!replyMatchesPin(reply, fingerprint)) {
            reply->setProperty(pinRefusedMark, true);
            reply->abort();
        }
    });
    return manager;
}

QString PeerClient::urlOf(const QString& host, qint64 port, const QString& path, const Query& query)
{
    return QStringLiteral("https://%1:%2").arg(host).arg(port) + targetOf(path, query);
}

QString PeerClient::targetOf(const QString& path, const Query& query)
{
    auto target = path;
    for (qsizetype i = 0; i < query.size(); ++i) {
        target += i == 0 ? u'?' : u'&';
        // toPercentEncoding also encodes '=' and '&', so the value "a=b&c" becomes "a%3Db%26c" and
        // cannot split into extra parameters.
        target += QString::fromLatin1(QUrl::toPercentEncoding(query[i].first));
        target += u'=';
        target += QString::fromLatin1(QUrl::toPercentEncoding(query[i].second));
    }
    return target;
}

Json PeerClient::_readJson(int status, const QByteArray& body)
{
    const auto text = QString::fromUtf8(body);
    Json reply = Json::object();
    if (!text.isEmpty()) {
        auto decoded = tryParseBoundedJson(body);
        // Example: the body "busy", or a JSON array, becomes {"error": "busy"} or {"error": the
        // array's text}.
        reply = decoded && decoded->is_object() ? std::move(*decoded) : Json{{"error", jsonText(text)}};
    }
    // Below 400 the object is returned as it is, even when it was built from a non-JSON body.
    if (status < 400)
        return reply;
    const auto error = reply.find("error");
    // A missing or null "error" gives the message "HTTP 503" for a 503 reply.
    if (error == reply.end() || error->is_null())
        throw DorvoException(QStringLiteral("HTTP %1").arg(status), status);
    // A non-string error, such as {"code":4}, is reported as its JSON text.
    const auto message = error->is_string() ? QString::fromStdString(error->get<std::string>())
                                            : QString::fromStdString(error->dump());
    throw DorvoException(message, status);
}

QCoro::Task<Json> PeerClient::peerRequest(Peer peer, QString method, QString path, std::optional<Json> body,
                                          std::optional<QString> host, Query query, std::optional<Milliseconds> limit)
{
    // A non-empty given host wins, then the stored one; with neither, the request fails before any
    // connection is made.
    const auto target = host && !host->isEmpty() ? host : peer.host;
    if (!target || target->isEmpty())
        throw DorvoException(peer.name + QStringLiteral(" has not been seen on this network yet"));
    co_return co_await request(std::move(method), peer.fingerprint, *target, std::move(path), peer.port,
                               std::move(body), authHeaders(peer), std::move(query), limit.value_or(defaultLimit));
}

QCoro::Task<Json> PeerClient::_pinnedRequest(UploadTarget target, QByteArray body, Milliseconds limit)
{
    // The buffer reads the coroutine's own copy of the body, which lives until the put has
    // finished.
    QBuffer reading(&body);
    reading.open(QIODevice::ReadOnly);
    // Nothing moves while the device works on its answer: the stall limit is the whole wait.
    auto sending = pinnedPut(std::move(target), &reading, body.size(), {}, {_connectLimit, limit}, _uploadSockets.get());
    const auto reply = co_await sending;
    co_return _readJson(reply.status, reply.body);
}

QCoro::Task<Json> PeerClient::request(QString method, QString fingerprint, QString host, QString path, qint64 port,
                                      std::optional<Json> body, Headers headers, Query query, Milliseconds limit)
{
    const auto lane = laneOf(path);
    // On the upload lane the request reuses the socket an earlier upload to the same fingerprint,
    // host and port left idle; a missing body is sent as "{}".
    if (lane == Lane::upload) {
        UploadTarget upload{host, port, fingerprint, targetOf(path, query), std::move(headers)};
        upload.method = method.toLatin1();
        upload.contentType = "application/json; charset=utf-8";
        auto sending = _pinnedRequest(std::move(upload), QByteArray::fromStdString(body ? body->dump() : "{}"), limit);
        co_return co_await sending;
    }
    auto* manager = _client(fingerprint, lane);
    auto request = makeRequest(urlOf(host, port, path, query), headers);
    ReplyPtr reply;
    // A request with a body gets a JSON content type and an explicit length; one without a body
    // sends neither.
    if (body) {
        const auto bytes = QByteArray::fromStdString(body->dump());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        reply.reset(manager->sendCustomRequest(request, method.toLatin1(), bytes));
    } else {
        reply.reset(manager->sendCustomRequest(request, method.toLatin1()));
    }
    // Both limits are attached before the first co_await hands control back to the event loop, so
    // none of the reply's signals has been delivered yet.
    _limitConnecting(reply.get());
    limitReplySize(reply.get(), replyLimitOf(path));
    co_await finish(reply.get(), limit);
    // Throws DorvoException for a status of 400 or more.
    co_return readReply(reply.get());
}

QCoro::Task<Json> PeerClient::upload(Peer peer, QIODevice* body, qint64 length,
                                     std::function<void(AbortUpload)> onRequest, Query query)
{
    // No overall limit applies here. The stall limit is read from uploadStallLimit at the time of
    // the call, and onRequest is handed the abort function.
    if (!peer.host || peer.host->isEmpty())
        throw DorvoException(peer.name + QStringLiteral(" is offline"));
    const UploadTarget target{*peer.host, peer.port, peer.fingerprint, targetOf(QStringLiteral("/v1/data"), query),
                              authHeaders(peer)};
    auto putting = pinnedPut(target, body, length, std::move(onRequest), {_connectLimit, uploadStallLimit},
                             _uploadSockets.get());
    const auto reply = co_await putting;
    co_return _readJson(reply.status, reply.body);
}

std::optional<QByteArray> BytesReply::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        // Returns the first match; later headers of the same name are not consulted.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QCoro::Task<QByteArray> PeerClient::peerBytes(Peer peer, QString path, Query query, Milliseconds limit)
{
    // The headers of the reply are dropped.
    auto reply = co_await peerFetch(std::move(peer), std::move(path), std::move(query), limit);
    co_return std::move(reply.body);
}

QCoro::Task<BytesReply> PeerClient::peerFetch(Peer peer, QString path, Query query, Milliseconds limit)
{
    if (!peer.host || peer.host->isEmpty())
        throw DorvoException(peer.name + QStringLiteral(" is offline"));
    // Downloads ("/v1/fs/raw") fall in the bulk lane, so they never hold up control requests.
    auto* manager = _client(peer.fingerprint, laneOf(path));
    ReplyPtr reply(manager->get(makeRequest(urlOf(*peer.host, peer.port, path, query), authHeaders(peer))));
    _limitConnecting(reply.get());
    limitReplySize(reply.get(), replyLimitOf(path));
    co_await finish(reply.get(), limit);
    // The status is present, because finish throws for a reply without one.
    const auto status = *httpStatusOf(reply.get());
    if (status > 399)
        (void)_readJson(status, reply->readAll()); // throws the peer's refusal
    // This body has not been read yet: only an error status reads it above, and that always
    // throws.
    co_return BytesReply{reply->readAll(), reply->rawHeaderPairs()};
}

} // namespace dorvo
