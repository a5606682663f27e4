/*
 * Wraps a source as a read-only, sequential device that hashes every byte it passes on, counts the
 * bytes in _count and copies that progress into the file record. digestUpTo runs before the body
 * is read, to hash the bytes before the offset, and sourceEnded runs after it, to hash any tail
 * the file gained.
 */
#include "core/transfers/upload_body.h"

#include <QByteArray>

namespace dorvo {
namespace {
constexpr qint64 chunkSize = 1 << 20;
}

UploadBody::UploadBody(std::unique_ptr<QIODevice> source, std::shared_ptr<OutgoingTransfer> transfer,
                       TransferFile& file, qint64 offset)
    : _source(std::move(source)), _transfer(std::move(transfer)), _file(file)
{
    // Progress starts at the offset, because the bytes before it are not sent again.
    _file.bytes = offset;
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void UploadBody::digestUpTo(qint64 end)
{
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    while (_count < end) {
        const auto read = _source->read(chunk.data(), std::min(chunkSize, end - _count));
        if (read <= 0)
            return;
        _digest.add(QByteArrayView(chunk.constData(), read));
        _count += read;
    }
}

bool UploadBody::sourceEnded()
{
    const auto before = _count;
    // Hashes to the end of the source; an unchanged count means nothing remained past the bytes
    // already read.
    digestUpTo(std::numeric_limits<qint64>::max());
    return _count == before;
}

qint64 UploadBody::readData(char* data, qint64 maxSize)
{
    if (_transfer->cancelled) {
        setErrorString(QStringLiteral("Cancelled"));
        return -1;
    }
    const auto read = _source->read(data, maxSize);
    if (read <= 0) {
        // Only a clean end (0) before the promised size counts as ending early; a read error
        // (negative) does not.
        _endedEarly = read == 0 && _count < _file.size;
        return read;
    }
    _digest.add(QByteArrayView(data, read));
    _count += read;
    // Capped at the size, so a file that grew since it was offered never shows more bytes than its
    // size.
    _file.bytes = std::min(_count, _file.size);
    return read;
}

} // namespace dorvo
