#include "core/base/digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace dorvo {
namespace {
// Fetched once: OpenSSL 3 looks the method up again for every digest started with EVP_sha256(),
// which costs more than hashing a short text (part file names take one each).
const EVP_MD* sha256Method()
{
    static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                                        EVP_MD_free);
    return fetched ? fetched.get() : EVP_sha256();
}
} // namespace

Sha256::Sha256() : _context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    if (!_context || EVP_DigestInit_ex(_context.get(), sha256Method(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes)
{
    EVP_DigestUpdate(_context.get(), bytes.data(), size_t(bytes.size()));
}

QString Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(_context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString sha256Hex(QByteArrayView bytes)
{
    Sha256 digest;
    digest.add(bytes);
    return digest.hex();
}

QString sha1Hex(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace dorvo
