#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

namespace dorvo {

// TLS to a device known by the SHA-256 of its certificate. No authority is trusted, so every
// certificate fails verification and reaches the pin test; the pin is the only test.
QSslConfiguration pinnedTls();

bool matchesPin(const QSslCertificate& certificate, const QString& fingerprint);

} // namespace dorvo
