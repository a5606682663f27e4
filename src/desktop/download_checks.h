#pragma once

#include <QByteArray>
#include <QString>

namespace dorvo {

// The SHA-256 of the file as 64 lower-case hex digits. Blocks: call on a worker. Throws
// std::runtime_error when it cannot be read.
QString fileSha256(const QString& path);

// Whether `signature` is a valid Ed25519 signature of the whole file under `publicKey` (32 raw
// bytes). False for an empty key or a signature of the wrong size. Blocks: call on a worker.
// Throws std::runtime_error when the file cannot be read.
bool ed25519SignatureValid(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

} // namespace dorvo
