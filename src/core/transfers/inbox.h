#pragma once

#include "core/base/digest.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace dorvo {

// Makes a name offered by a peer safe to create on Windows (and so everywhere): no folder
// part, no reserved characters or device names (judged before the first dot, as Windows does), no
// format characters (the invisible ones that reorder or join what is shown), no leading dots, no
// trailing dots or spaces; at most 180 UTF-16 code units and, where file systems count bytes
// (255 on Linux), at most 240 bytes of UTF-8, leaving room for " (n)". A cut keeps the extension
// and never splits a character.
QString sanitizeName(const QString& name);

// The SHA-256 of a part file, fed with the bytes as they are appended to it.
struct GrowingDigest {
    Sha256 sha;
    qint64 bytes = 0;

    void add(QByteArrayView appended)
    {
        sha.add(appended);
        bytes += appended.size();
    }
};

// The folder where received files land, with its working folder ".dorvo-parts" for the part
// files of transfers in progress.
class Inbox {
public:
    // More part files than this are looked up or deleted on a worker.
    static constexpr size_t manyParts = 64;

    explicit Inbox(QString dir);

    const QString& dir() const { return _dir; }
    QString partsDir() const;

    // Creates the parts folder and deletes the part files last written more than 3 days ago,
    // and those named the way of earlier versions (not tied to a peer). Throws when the parts
    // folder cannot be created or read.
    void prepare() const;

    // Where the bytes of one file of a peer's incoming transfer gather (nothing is created).
    // Transfer ids are chosen by each peer, so the name tells peers apart too.
    QString part(const QString& peerId, const QString& transferId, const QString& fileId) const;
    // The same within the parts folder `partsDir`; a pure function, for workers.
    static QString partIn(const QString& partsDir, const QString& peerId, const QString& transferId,
                          const QString& fileId);
    // The length of the file at `path` in one look-up; -1 when there is none (or it cannot be
    // looked up). Any thread.
    static qint64 lengthOf(const QString& path);
    // The bytes a part file holds: its length, 0 when there is none. Any thread.
    static qint64 heldIn(const QString& part) { return std::max<qint64>(0, lengthOf(part)); }
    // Deletes that part file if there is one.
    void discard(const QString& peerId, const QString& transferId, const QString& fileId);
    // Deletes the part files of these files of a transfer. Many are deleted on a worker (naming
    // each takes a digest); their growing digests go at once, with those of any other transfer
    // whose id reads the same in a file name, which only costs those a digest read from disk.
    void discardAll(const QString& peerId, const QString& transferId, std::vector<QString> fileIds);

    // SHA-256 of the file's contents as 64 lower-case hex digits, read on a worker thread.
    static QCoro::Task<QString> hashOf(QString path);

    // The digest to feed while bytes are appended to a part file that holds `have` bytes: a new
    // one when it is empty, the running one when that has seen exactly those bytes, else none
    // (the file is read again when it is confirmed).
    // Shared, so that an upload still running when its part file is discarded feeds a digest
    // nobody will read rather than a freed one.
    std::shared_ptr<GrowingDigest> growingDigest(const QString& part, qint64 have);
    // The part file's SHA-256: its growing digest when that has seen all `size` bytes, else
    // read from the file. Either way the growing digest is done with.
    QCoro::Task<QString> digestOf(QString part, qint64 size);

    // Starts making the whole part file durable (touched and flushed to the disk, as a landing
    // does) on a disk thread, while its sender reads the answer to its upload and sends the
    // confirm; the landing then waits for it instead of flushing anew. Event-loop thread.
    void startSettling(const QString& part);

    // Told the path a file will land at just before it is moved there from a copy on the
    // destination's volume; throws to stop the landing. Called on the landing's worker thread.
    using TargetNote = std::function<void(const QString& target)>;

    // Moves a finished part file to a free name in the destination folder (the inbox when
    // there is none or it is gone) and gives its final path. Never replaces anything, even
    // when other landings into the same folder run at the same time. On another volume the part
    // file is copied under a hidden name in the destination, made durable and moved into place,
    // so that a crash never leaves a partial file under a real name; `landedBefore` is the
    // target noted for this part file by an earlier landing cut short after the move, which
    // then only removes the part file. Runs on a worker thread.
    QCoro::Task<QString> finalize(QString part, QString offeredName, std::optional<QString> destination,
                                  std::optional<QString> landedBefore = std::nullopt, TargetNote noteTarget = {}) const;

    // Work that must reach the disk before a part file is moved into place; throws to stop the
    // landing. Runs on a worker thread while the part file is flushed on another.
    using BeforeMove = std::function<void()>;

    // The same, with `beforeMove` (the landing journal's entry) written while the part file is
    // flushed to the disk: the file system can commit both at once. When it throws, nothing moves
    // and the part file stays; the landing fails with its error.
    QCoro::Task<QString> finalizeAfter(BeforeMove beforeMove, QString part, QString offeredName,
                                       std::optional<QString> destination,
                                       std::optional<QString> landedBefore = std::nullopt,
                                       TargetNote noteTarget = {});

    // The same as `finalize`, on the calling thread.
    QString _land(const QString& part, const QString& offeredName, const std::optional<QString>& destination,
                  const std::optional<QString>& landedBefore = std::nullopt, const TargetNote& noteTarget = {}) const;

    // The hidden name in `folder` a part file is copied to before it is moved into place there.
    static QString landingCopyOf(const QString& part, const QString& folder);

    // The first path in `folder` for `name`, or for "stem (n).ext" with n = 1, 2, ..., where
    // nothing exists yet. Throws "Exists failed" when the test itself fails.
    static QString _uniquePath(const QString& folder, const QString& name);

private:
    // Gives the part file the current time as its modification time (so that it is not cleaned
    // up before a journal entry made now) and flushes it to the disk. Throws when it cannot.
    static void makeDurable(const QString& part);
    // `makeDurable` on a settler thread; false when the part file is not a regular file or the
    // flush failed.
    static QFuture<bool> settle(const QString& part);
    // Moves the part file, already on the disk, into place as `_land` does.
    QString _move(const QString& part, const QString& offeredName, const std::optional<QString>& destination,
                  const std::optional<QString>& landedBefore, const TargetNote& noteTarget) const;
    // Whether a landing by copy of `part` into `folder` reached `landedBefore` before it was cut
    // short; then the part file goes.
    static bool landedByCopy(const QString& part, const QString& folder, const QString& landedBefore);
    QString _landByCopy(const QString& part, const QString& folder, const QString& name,
                        const TargetNote& noteTarget) const;

    QString _dir;
    std::map<QString, std::shared_ptr<GrowingDigest>> _growing;
    // Part files being made durable since their upload ended: true once they are.
    std::map<QString, QFuture<bool>> _settling;
};

} // namespace dorvo
