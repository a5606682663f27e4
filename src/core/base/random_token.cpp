/*
 * Mints tokens from n bytes of OpenSSL's random generator, Base64url-encoded: 16 bytes give 22
 * characters.
 */
#include "core/base/random_token.h"

#include <openssl/rand.h>

#include <QByteArray>

#include <stdexcept>

namespace dorvo {

QString randomToken(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    // Any result but 1 throws, so the uninitialized buffer never escapes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), n) != 1)
        throw std::runtime_error("the secure random source failed");
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace dorvo
