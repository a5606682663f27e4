/*
 * Builds https-only GET requests that skip cookies and cache and, in tests, trust extra
 * authorities on top of the default TLS setup. Each reply is owned by the client's manager and is
 * aborted by a timer unless its headers arrive within the connect limit. httpStatus and requireOk
 * turn a finished reply into a status or an exception. fetch runs one whole exchange in a
 * coroutine that has its own client.
 */
#include "web_client.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <stdexcept>

namespace dorvo {
namespace {
QList<QSslCertificate>& testAuthorities()
{
    // Starts empty; only trustForTests fills it, and get adds its contents to each request made
    // after that.
    static QList<QSslCertificate> authorities;
    return authorities;
}

// QNetworkAccessManager has no connection time-out of its own: a reply whose headers have not
// arrived within the limit is aborted.
void limitUntilHeaders(QNetworkReply* reply, std::chrono::milliseconds limit)
{
    // Parented to the reply, so the timer is deleted with it and never fires on a deleted reply.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(limit);
}
} // namespace

WebClient::WebClient() : _manager(std::make_unique<QNetworkAccessManager>())
{
    _manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

WebClient::~WebClient() = default;

QNetworkReply* WebClient::get(const QUrl& url, std::chrono::milliseconds connectLimit)
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw std::invalid_argument("not an https address: " + url.toString().toStdString());
    QNetworkRequest request(url);
    auto tls = QSslConfiguration::defaultConfiguration();
    if (!testAuthorities().isEmpty())
        tls.addCaCertificates(testAuthorities());
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    auto* reply = _manager->get(request);
    // Destroying the client deletes its replies, so no caller may keep one past the client's
    // lifetime.
    reply->setParent(_manager.get());
    limitUntilHeaders(reply, connectLimit);
    return reply;
}

void WebClient::trustForTests(const QList<QSslCertificate>& authorities)
{
    testAuthorities() = authorities;
}

int httpStatus(QNetworkReply* reply)
{
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        return status.toInt();
    // An abort by the connect timer or by fetch arrives here as OperationCanceledError and is
    // reported as a time-out.
    const auto reason = reply->error() == QNetworkReply::OperationCanceledError ? QStringLiteral("no answer in time")
                                                                                : reply->errorString();
    throw std::runtime_error(reason.toStdString());
}

void requireOk(QNetworkReply* reply)
{
    const int status = httpStatus(reply);
    if (status != 200)
        throw std::runtime_error("HTTP " + std::to_string(status));
}

QCoro::Task<WebAnswer> fetch(QUrl url, std::chrono::milliseconds connectLimit, std::chrono::milliseconds replyLimit)
{
    // The client lives in the coroutine frame, which keeps the reply alive across the co_await.
    WebClient client;
    auto* reply = client.get(url, connectLimit);
    const bool finished = co_await qCoro(reply).waitForFinished(replyLimit);
    if (!finished) {
        reply->abort();
        throw std::runtime_error("no answer in time");
    }
    WebAnswer answer{httpStatus(reply), reply->readAll()};
    co_return answer;
}

} // namespace dorvo
