#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace dorvo {

// Makes a name offered by a peer safe to create on Windows (and so everywhere): no folder
// part, no reserved characters or device names, no leading dots, no trailing dots or spaces,
// at most 180 UTF-16 code units.
QString sanitizeName(const QString& name);

// The folder where received files land, with its working folder ".dorvo-parts" for the part
// files of transfers in progress.
class Inbox {
public:
    explicit Inbox(QString dir);

    const QString& dir() const { return _dir; }
    QString partsDir() const;

    // Creates the parts folder and deletes the part files last written more than 3 days ago.
    // Throws when the parts folder cannot be created or read.
    void prepare() const;

    // Where the bytes of one file of an incoming transfer gather (nothing is created).
    QString part(const QString& transferId, const QString& fileId) const;
    // Deletes that part file if there is one.
    void discard(const QString& transferId, const QString& fileId) const;

    // SHA-256 of the file's contents as 64 lower-case hex digits, read on a worker thread.
    static QCoro::Task<QString> hashOf(QString path);

    // Moves a finished part file to a free name in the destination folder (the inbox when
    // there is none or it is gone) and gives its final path. Never replaces anything, even
    // when other landings into the same folder run at the same time. Runs on a worker thread.
    QCoro::Task<QString> finalize(QString part, QString offeredName, std::optional<QString> destination) const;

    // The same, on the calling thread.
    QString _land(const QString& part, const QString& offeredName, const std::optional<QString>& destination) const;

    // The first path in `folder` for `name`, or for "stem (n).ext" with n = 1, 2, ..., where
    // nothing exists yet. Throws "Exists failed" when the test itself fails.
    static QString _uniquePath(const QString& folder, const QString& name);

private:
    QString _dir;
};

} // namespace dorvo
