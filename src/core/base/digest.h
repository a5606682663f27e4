#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct evp_md_ctx_st;

namespace dorvo {

// Streaming SHA-256 through OpenSSL (hardware-accelerated where the CPU offers it).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // 64 lower-case hexadecimal digits. The digest cannot be fed afterwards.
    QString hex();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> _context;
};

QString sha256Hex(QByteArrayView bytes);

// SHA-1 as 40 lower-case hexadecimal digits; for short identifiers, not for security.
QString sha1Hex(QByteArrayView bytes);

} // namespace dorvo
