#pragma once

#include "core/transfers/inbox.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace dorvo {

// Appends the bytes of one upload to its part file on a disk-writing thread, so that a slow
// disk never holds up the event loop. Each append feeds the part file's running digest and
// starts the write-out of what it wrote. The caller awaits one call before making the next,
// which keeps the appends in order. The part file is opened by the first append and closed by
// the last, on that thread: an upload that fits one buffer goes there and back once.
class PartWriter {
public:
    // `have`: the part file's length when the upload starts. `digest` may be null (the part
    // file is read again when it is confirmed).
    PartWriter(QString path, qint64 have, std::shared_ptr<GrowingDigest> digest);
    ~PartWriter();
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    // Bytes waiting for the next flush; left alone while a flush runs.
    QByteArray& buffer();
    // Appends the buffer to the part file and empties it (its allocation stays for the next
    // round). The first call opens the part file for appending, and makes the parts folder
    // again when it has gone; it throws when the file cannot be opened. False when the disk
    // refused the write; the part file is then cut back to what it held before, so that it
    // stays a prefix the sender can resume from.
    QCoro::Task<bool> flush();
    // The last flush: the same, then the part file is closed (it is created even when no byte
    // is left to append). Its bytes are with the system, not yet flushed to the disk.
    QCoro::Task<bool> finish();
    // The last refused write found the disk full (the part file is kept for when space is freed).
    bool diskFull() const;
    // The part file's length: its length when opened plus everything flushed since.
    qint64 written() const;
    // Closes the part file when an upload ends without its last flush.
    QCoro::Task<> close();

private:
    struct State;
    QCoro::Task<bool> _append(bool last);

    // Shared with the thread doing the work, so that a write still running when the upload
    // is torn down finds its file and buffer alive.
    std::shared_ptr<State> _state;
};

} // namespace dorvo
