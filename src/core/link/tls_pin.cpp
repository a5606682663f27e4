/*
 * Builds a TLS configuration that trusts no authority, and tests a peer certificate against a
 * pinned fingerprint.
 */
#include "core/link/tls_pin.h"

#include "core/link/identity.h"

namespace dorvo {

QSslConfiguration pinnedTls()
{
    auto config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({});
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    return config;
}

bool matchesPin(const QSslCertificate& certificate, const QString& fingerprint)
{
    // A null certificate never matches, whatever the fingerprint.
    return !certificate.isNull() && fingerprintOf(certificate.toDer()) == fingerprint;
}

} // namespace dorvo
