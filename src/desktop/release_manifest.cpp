/*
 * Checks a release manifest's Ed25519 signature through OpenSSL, then reads the product, platform,
 * version, build and digest from it. The signature is checked before any parsing, so no unsigned
 * bytes are ever read as JSON. Every failure throws UntrustedRelease with a reason for the log.
 */
#include "release_manifest.h"

#include "core/base/json_parse.h"

#include <QRegularExpression>

#include <openssl/evp.h>

#include <memory>

namespace dorvo {
namespace {
QString textMember(const Json& object, const char* key)
{
    auto text = textIfPresent(object, key);
    if (!text)
        throw UntrustedRelease(std::string("release manifest has no text \"") + key + '"');
    return *text;
}

// Absent or null gives 0; a negative number or a fraction such as 4.5 throws instead of being
// rounded.
qint64 buildMember(const Json& object)
{
    const auto found = object.find("build");
    if (found == object.end() || found->is_null())
        return 0;
    if (!found->is_number_integer() || found->get<qint64>() < 0)
        throw UntrustedRelease("release manifest \"build\" is not a whole number");
    return found->get<qint64>();
}
} // namespace

bool ed25519Valid(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // Sizes are checked first so that a key or signature of the wrong length gives false rather
    // than an OpenSSL failure.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    size_t(publicKey.size())),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest argument is null and verification must be the
    // one-shot EVP_DigestVerify call.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL returns 1 only for a valid signature; 0 or a negative error both give false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size()))
           == 1;
}

ReleaseManifest verifiedManifest(const QByteArray& manifest, const QByteArray& signature, const QByteArray& packageKey,
                                 const QString& platform)
{
    if (!ed25519Valid(manifest, signature, packageKey))
        throw UntrustedRelease("release manifest is not signed by the package key");
    const auto object = tryParseBoundedJson(manifest);
    if (!object || !object->is_object())
        throw UntrustedRelease("release manifest is not a JSON object");
    // A validly signed manifest for another product or system is refused, so it cannot stand in
    // for this download.
    if (textMember(*object, "product") != QLatin1String(manifestProduct))
        throw UntrustedRelease("release manifest is for another product");
    if (textMember(*object, "platform") != platform)
        throw UntrustedRelease("release manifest is for another system");
    ReleaseManifest read;
    read.version = textMember(*object, "version");
    read.build = buildMember(*object);
    // Anchored, so the whole text must be exactly 64 hex digits, with nothing before or after.
    static const QRegularExpression hex64(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    read.sha256 = textMember(*object, "sha256");
    if (!hex64.match(read.sha256).hasMatch())
        throw UntrustedRelease("release manifest \"sha256\" is not 64 hex digits");
    // Stored in lower case, the form Release::sha256 keeps.
    read.sha256 = read.sha256.toLower();
    return read;
}

} // namespace dorvo
