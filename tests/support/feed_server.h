#pragma once

#include "desktop/web_client.h"
#include "support/scripted_https_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QString>

#include <memory>

namespace dorvo::testing {

inline QString readFeedCaFile(const char* name)
{
    QFile file(QStringLiteral(FEED_CA_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// An HTTPS server on loopback in the part of the maker's web site, its certificate issued for
// 127.0.0.1 by a test authority that the program's web client is told to trust.
inline std::unique_ptr<ScriptedHttpsServer> makeFeedServer(ScriptedHttpsServer::Handler handler)
{
    WebClient::trustForTests(QSslCertificate::fromData(readFeedCaFile("ca.pem").toUtf8(), QSsl::Pem));
    return std::make_unique<ScriptedHttpsServer>(readFeedCaFile("server.pem"), readFeedCaFile("server.key"),
                                                 std::move(handler));
}

inline QUrl feedUrl(const ScriptedHttpsServer& server, const QString& path)
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server.port()).arg(path));
}

} // namespace dorvo::testing
