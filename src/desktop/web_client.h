#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace dorvo {

// A client for the maker's web site: https only, the system's certificate authorities, no
// cookies or cache, and redirects followed only while they stay on https. One client per
// exchange; it closes its connections when destroyed. Lives on the event loop's thread.
class WebClient {
public:
    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Sends GET. A reply that has no HTTP answer within `connectLimit` is aborted. The reply
    // belongs to the client. Throws std::invalid_argument for an address that is not https.
    QNetworkReply* get(const QUrl& url, std::chrono::milliseconds connectLimit);

    // Tests only: authorities trusted besides the system's, for a feed server on loopback.
    static void trustForTests(const QList<QSslCertificate>& authorities);

private:
    std::unique_ptr<QNetworkAccessManager> _manager;
};

// The reply's HTTP status. Throws std::runtime_error with the connection's error when it never
// got an HTTP answer (refused, TLS, a redirect off https, aborted).
int httpStatus(QNetworkReply* reply);

// As httpStatus, and "HTTP <status>" for a status other than 200.
void requireOk(QNetworkReply* reply);

struct WebAnswer {
    int status = 0;
    QByteArray body;
};

// GETs `url`; the whole exchange waits at most `replyLimit`. Throws std::runtime_error as
// httpStatus does, and on time-out.
QCoro::Task<WebAnswer> fetch(QUrl url, std::chrono::milliseconds connectLimit, std::chrono::milliseconds replyLimit);

} // namespace dorvo
