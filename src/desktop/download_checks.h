#pragma once

#include <QString>

namespace dorvo {

// The SHA-256 of the file as 64 lower-case hex digits. Blocks: call on a worker. Throws
// std::runtime_error when it cannot be read.
QString fileSha256(const QString& path);

} // namespace dorvo
