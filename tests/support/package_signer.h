#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <openssl/evp.h>

#include <memory>

namespace dorvo::testing {

// An Ed25519 key pair made for a test, signing packages as the maker would.
class PackageSigner {
public:
    PackageSigner() : _key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

    // The raw 32-byte public key, as the build's package key holds it.
    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return raw;
    }

    QByteArray sign(const QByteArray& message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, _key.get());
        QByteArray signature(64, '\0');
        size_t length = 64;
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        return signature;
    }

    // A release manifest as the maker writes it, vouching for `file`.
    static QByteArray manifest(const QString& version, qint64 build, const QString& platform, const QByteArray& file,
                               const QString& product = QStringLiteral("dorvo"))
    {
        const auto digest = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex();
        return QStringLiteral("{\"product\": \"%1\", \"version\": \"%2\", \"build\": %3, \"platform\": \"%4\", \"sha256\": \"%5\"}")
            .arg(product, version)
            .arg(build)
            .arg(platform, QString::fromLatin1(digest))
            .toUtf8();
    }

    // The members of a feed's download object that carry `manifest` and this key's signature of it.
    QByteArray manifestMembers(const QByteArray& manifest) const
    {
        return "\"manifest\": \"" + manifest.toBase64() + "\", \"manifestSig\": \"" + sign(manifest).toBase64() + '"';
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> _key;
};

} // namespace dorvo::testing
