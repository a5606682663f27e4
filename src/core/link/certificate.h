#pragma once

#include <QByteArray>
#include <QString>

namespace dorvo {

struct CertificatePems {
    QString cert; // X.509, base64 lines joined by CR LF
    QString key;  // PKCS#8, base64 lines joined by LF
};

// A fresh RSA 2048 key and a self-signed certificate for CN=dorvo, valid for ten years.
// Takes seconds: call it off the event loop. Throws std::runtime_error.
CertificatePems makeSelfSignedCertificate();

// The DER bytes inside a PEM text (the base64 between its marker lines).
QByteArray derFromPem(const QString& pem);

// True when both texts parse and the key is the certificate's own.
bool certificateMatchesKey(const QString& certPem, const QString& keyPem);

} // namespace dorvo
