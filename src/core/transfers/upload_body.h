#pragma once

#include "core/base/digest.h"
#include "core/records/transfer.h"

#include <QIODevice>

#include <memory>

namespace dorvo {

// The body of one file's upload: reads the source from its first byte, feeds every byte to the
// digest, and hands on only the bytes from the offset on. Reading fails once the transfer is
// cancelled.
class UploadBody : public QIODevice {
public:
    UploadBody(std::unique_ptr<QIODevice> source, std::shared_ptr<OutgoingTransfer> transfer, TransferFile& file,
               qint64 offset);

    // Reads and digests the bytes before the offset (or the whole source when nothing is to be
    // sent). Blocking: run it off the event loop.
    void digestUpTo(qint64 end);
    // Digests whatever the source still holds past the sent bytes; true when it held nothing.
    bool sourceEnded();

    // Whether the source ran out before the file's size: it shrank since it was offered.
    bool endedEarly() const { return _endedEarly; }
    // Bytes read from the source so far.
    qint64 count() const { return _count; }
    QString digest() { return _digest.hex(); }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> _source;
    std::shared_ptr<OutgoingTransfer> _transfer;
    TransferFile& _file;
    Sha256 _digest;
    qint64 _count = 0;
    bool _endedEarly = false;
};

} // namespace dorvo
