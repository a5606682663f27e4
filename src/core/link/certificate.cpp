/*
 * Generates an RSA key, a certificate signing request that carries it under the subject CN=dorvo,
 * and a self-signed X.509 v3 certificate built from that request, then writes both certificate and
 * key out as PEM text. It can also turn PEM back into DER and test whether a certificate and key
 * belong together. Every OpenSSL object is held by an Owned pointer, so it is freed on every exit,
 * including the runtime_error that check throws at the first step that fails. The request serves
 * only to carry the subject and public key, which the certificate copies from it.
 */
#include "core/link/certificate.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace dorvo {
namespace {
// A unique_ptr whose deleter type is the OpenSSL free function itself, so the pointer stays one
// word wide and going out of scope calls, for example, X509_free.
template<typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;
using Request = Owned<X509_REQ, X509_REQ_free>;
using Pkcs8 = Owned<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;

constexpr int tenYearsInDays = 3650;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("could not create the certificate: ") + what);
}

// Follows the i2d convention. A first call with a null output only returns the length; the second
// writes into the buffer and advances `out` past the bytes. A length of zero or less throws.
template<typename T, typename Encode>
QByteArray der(T* object, Encode encode)
{
    const int length = encode(object, nullptr);
    check(length > 0, "encoding");
    QByteArray bytes(length, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    encode(object, &out);
    return bytes;
}

// Splits the base64 into lines of 64 characters joined by `lineBreak`. For example, 1190 DER bytes
// give 1588 characters: 24 full lines and one of 52. The marker lines are always separated by a
// plain LF, whatever `lineBreak` is.
QString pem(const QByteArray& derBytes, const char* label, const char* lineBreak)
{
    const auto base64 = QString::fromLatin1(derBytes.toBase64());
    QStringList lines;
    for (qsizetype at = 0; at < base64.size(); at += 64)
        lines << base64.mid(at, 64);
    const auto name = QString::fromLatin1(label);
    return QStringLiteral("-----BEGIN %1-----\n%2\n-----END %1-----")
        .arg(name, lines.join(QString::fromLatin1(lineBreak)));
}

Request signingRequest(EVP_PKEY* key)
{
    Request request(X509_REQ_new());
    check(request != nullptr, "request");
    X509_NAME* subject = X509_REQ_get_subject_name(request.get());
    check(X509_NAME_add_entry_by_txt(subject, "CN", V_ASN1_PRINTABLESTRING,
                                     reinterpret_cast<const unsigned char*>("dorvo"), -1, -1, 0) == 1,
          "subject");
    check(X509_REQ_set_pubkey(request.get(), key) == 1, "request key");
    check(X509_REQ_sign(request.get(), key, EVP_sha256()) > 0, "request signature");
    return request;
}

Certificate selfSigned(X509_REQ* request, EVP_PKEY* key)
{
    Certificate cert(X509_new());
    check(cert != nullptr, "certificate");
    check(X509_set_version(cert.get(), X509_VERSION_3) == 1, "version");
    check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "serial");
    X509_NAME* name = X509_REQ_get_subject_name(request);
    check(X509_set_subject_name(cert.get(), name) == 1 && X509_set_issuer_name(cert.get(), name) == 1, "names");
    // Both bounds come from the same `start`, so the certificate is valid from now until exactly
    // 3650 days later.
    const time_t start = time(nullptr);
    check(ASN1_UTCTIME_set(X509_getm_notBefore(cert.get()), start) != nullptr, "validity");
    check(ASN1_UTCTIME_adj(X509_getm_notAfter(cert.get()), start, tenYearsInDays, 0) != nullptr, "validity");
    check(X509_set_pubkey(cert.get(), X509_REQ_get0_pubkey(request)) == 1, "public key");
    check(X509_sign(cert.get(), key, EVP_sha256()) > 0, "signature");
    return cert;
}
} // namespace

CertificatePems makeSelfSignedCertificate()
{
    Key key(EVP_RSA_gen(2048)); // public exponent 65537
    check(key != nullptr, "RSA key");
    const auto request = signingRequest(key.get());
    const auto cert = selfSigned(request.get(), key.get());
    // Wraps the private key as PKCS#8, the form the "PRIVATE KEY" label names.
    Pkcs8 pkcs8(EVP_PKEY2PKCS8(key.get()));
    check(pkcs8 != nullptr, "PKCS#8");
    return {
        pem(der(cert.get(), i2d_X509), "CERTIFICATE", "\r\n"),
        pem(der(pkcs8.get(), i2d_PKCS8_PRIV_KEY_INFO), "PRIVATE KEY", "\n"),
    };
}

QByteArray derFromPem(const QString& pemText)
{
    // The body runs from the line after the BEGIN marker up to the END marker. Qt's default base64
    // decoding skips the line breaks inside it.
    const auto begin = pemText.indexOf(QLatin1String("-----BEGIN "));
    const auto bodyStart = pemText.indexOf(QLatin1Char('\n'), begin);
    const auto end = pemText.indexOf(QLatin1String("-----END "), bodyStart);
    if (begin < 0 || bodyStart < 0 || end < 0)
        throw std::invalid_argument("not a PEM text");
    return QByteArray::fromBase64(pemText.mid(bodyStart + 1, end - bodyStart - 1).toLatin1());
}

bool certificateMatchesKey(const QString& certPem, const QString& keyPem)
{
    try {
        const auto certDer = derFromPem(certPem);
        const auto keyDer = derFromPem(keyPem);
        auto* certBytes = reinterpret_cast<const unsigned char*>(certDer.constData());
        auto* keyBytes = reinterpret_cast<const unsigned char*>(keyDer.constData());
        // A parse failure here yields null rather than throwing, so the return below gives false.
        // Only the invalid_argument from derFromPem needs catching.
        Certificate cert(d2i_X509(nullptr, &certBytes, certDer.size()));
        Key key(d2i_AutoPrivateKey(nullptr, &keyBytes, keyDer.size()));
        return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

} // namespace dorvo
