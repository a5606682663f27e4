/*
 * Hashes a file with SHA-256, feeding it to the digest one mebibyte at a time so memory stays
 * bounded whatever the file's size; failures to open or read throw std::runtime_error.
 */
#include "download_checks.h"

#include "core/base/digest.h"

#include <QFile>

#include <stdexcept>

namespace dorvo {
namespace {
QFile& openForReading(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    return file;
}
} // namespace

QString fileSha256(const QString& path)
{
    QFile file(path);
    openForReading(file);
    Sha256 digest;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 got; (got = file.read(chunk.data(), chunk.size())) > 0;)
        digest.add(QByteArrayView(chunk.constData(), got));
    // A failed read returns -1 and ends the loop just as the end of the file does; only error()
    // tells the two apart.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + path.toStdString());
    return digest.hex();
}

} // namespace dorvo
