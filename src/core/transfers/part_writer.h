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
// which keeps the appends in order.
class PartWriter {
public:
    // `digest` may be null (the part file is read again when it is confirmed).
    PartWriter(QString path, std::shared_ptr<GrowingDigest> digest);
    ~PartWriter();
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;

    // Creates the parts folder and opens the part file for appending. Throws when it cannot.
    QCoro::Task<> open();
    // Bytes waiting for the next flush; left alone while a flush runs.
    QByteArray& buffer();
    // Appends the buffer to the part file and empties it (its allocation stays for the next
    // round). False when the disk refused the write; the part file is then cut back to what it
    // held before, so that it stays a prefix the sender can resume from.
    QCoro::Task<bool> flush();
    // The last refused write found the disk full (the part file is kept for when space is freed).
    bool diskFull() const;
    // The part file's length: its length when opened plus everything flushed since.
    qint64 written() const;
    // Closes the part file; its bytes are with the system (not yet flushed to the disk).
    QCoro::Task<> close();

private:
    struct State;
    // Shared with the thread doing the work, so that a write still running when the upload
    // is torn down finds its file and buffer alive.
    std::shared_ptr<State> _state;
};

} // namespace dorvo
