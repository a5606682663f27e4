/*
 * Loads this device's identity, or makes one. An identity holds a stable id, the device name, a
 * platform tag, a PEM certificate and key, and the certificate's fingerprint. loadOrCreateIdentity
 * first reads identity.json in the given folder, which stores only id, cert and the key passed
 * through platform::protect. A missing, unparsable or incomplete file, or one whose certificate
 * and key do not match, counts as absent; then a self-signed certificate is made on a worker and a
 * new identity is saved over it. The name is never stored but read from the system on each load.
 */
#include "core/link/identity.h"

#include "core/link/certificate.h"
#include "core/base/digest.h"
#include "platform/platform.h"
#include "core/base/random_token.h"
#include "core/base/save_file.h"
#include "core/base/worker.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSysInfo>

#include <optional>

namespace dorvo {
namespace {
const QString platformName = QStringLiteral("windows");

QString identityPath(const QString& folder)
{
    return folder + QStringLiteral("/identity.json");
}

Identity build(QString id, QString name, QString cert, QString key)
{
    // The fingerprint is recomputed from the certificate on every build rather than stored, so it
    // always follows the cert in use.
    const auto fingerprint = fingerprintOf(derFromPem(cert));
    return {std::move(id), std::move(name), platformName, std::move(cert), std::move(key), fingerprint};
}

// The stored identity, or none when the file is missing or anything in it is unusable.
std::optional<Identity> readIdentity(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const auto json = Json::parse(file.readAll().toStdString());
        const auto id = requireText(json, "id");
        const auto cert = requireText(json, "cert");
        // The key is kept on disk only in protected form and is unprotected before use;
        // writeIdentity does the reverse.
        const auto key = QString::fromStdString(platform::unprotect(requireText(json, "key").toStdString()));
        // A certificate that does not belong to its key is treated like a missing file, so a fresh
        // identity with a new id replaces it.
        if (!certificateMatchesKey(cert, key))
            return std::nullopt;
        return build(id, name, cert, key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeIdentity(const QString& path, const Identity& identity)
{
    saveJsonFile(path, Json{
                           {"id", jsonText(identity.id)},
                           {"cert", jsonText(identity.cert)},
                           {"key", platform::protect(identity.key.toStdString())},
                       });
}
} // namespace

Json Identity::publicInfo() const
{
    return Json{{"id", jsonText(id)}, {"name", jsonText(name)}, {"platform", jsonText(platform)}};
}

QSslConfiguration Identity::serverContext() const
{
    auto config = QSslConfiguration::defaultConfiguration();
    // An empty authority list with VerifyNone means the server asks nothing of the client's
    // certificate during the handshake.
    config.setCaCertificates({});
    config.setLocalCertificate(QSslCertificate(cert.toUtf8(), QSsl::Pem));
    config.setPrivateKey(QSslKey(key.toUtf8(), QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

QString fingerprintOf(const QByteArray& der)
{
    return sha256Hex(der);
}

QString deviceName()
{
    const auto name = QString::fromStdString(platform::computerName());
    // Falls back to the host name when the platform returns an empty computer name.
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QCoro::Task<Identity> loadOrCreateIdentity(QString folder)
{
    const auto name = deviceName();
    const auto path = identityPath(folder);
    if (auto stored = readIdentity(path, name))
        co_return *stored;

    // Key generation runs on a worker so the event loop keeps running while it takes place.
    auto generation = onWorker(makeSelfSignedCertificate);
    const auto pems = co_await generation;
    // A new random id is made only here; the id stays stable only while identity.json stays
    // readable.
    auto identity = build(randomToken(12), name, pems.cert, pems.key);
    writeIdentity(path, identity);
    co_return identity;
}

} // namespace dorvo
