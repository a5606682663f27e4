#pragma once

#include "core/base/clock.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace dorvo {

// Which received files were about to land, by peer, transfer and file id, kept on disk across
// restarts. An entry is made durable before its part file is moved into place, so after a crash
// a re-offer can tell a landed file (its part file is gone) from one still to be confirmed (its
// part file is there), whatever the moment the program stopped.
//
// One line of JSON per entry, appended; entries older than two days are dropped when the
// journal is read at start (part files themselves live three days, and the part file is touched
// when its entry is made, so an entry always goes before its part file could).
class LandingJournal {
public:
    // Reads the journal at `path`; a missing file gives none, a damaged line is left out (and the
    // file rewritten without it).
    explicit LandingJournal(QString path);

    // Appends the entry and waits until it is on the disk (on a worker). Throws std::runtime_error
    // when it cannot be written: then the file must not land, as a restart could land it twice.
    QCoro::Task<> record(QString peerId, QString transferId, QString fileId, qint64 size);

    // The same in three steps, for a caller that writes the entry on a thread of its own together
    // with other disk work: `entryFor` on this thread, `PendingEntry::write` on the other (throws
    // as `record`), then `written` or `notWritten` back on this thread.
    class PendingEntry {
    public:
        // Appends the entry and waits until it is on the disk. Any thread.
        void write() const;

    private:
        friend class LandingJournal;
        QString _path;
        QString _key;
        Time _at;
        qint64 _size = -1;
        QString _landedAt;
        QByteArray _line;
    };
    PendingEntry entryFor(const QString& peerId, const QString& transferId, const QString& fileId, qint64 size);
    void written(const PendingEntry& entry);
    void notWritten();

    // Whether the file was about to land when its entry was made.
    bool contains(const QString& peerId, const QString& transferId, const QString& fileId) const;
    // The size the file had when its entry was made; none without an entry or a size in it.
    std::optional<qint64> sizeOf(const QString& peerId, const QString& transferId, const QString& fileId) const;

    // Notes, on the calling thread and durably, where the file is about to be moved into place
    // from a copy on the destination's volume. Throws std::runtime_error when it cannot.
    std::function<void(const QString& target)> targetNote(const QString& peerId, const QString& transferId,
                                                          const QString& fileId, qint64 size) const;
    // Where the file was last about to be moved by such a landing; none when it never was.
    std::optional<QString> landedAt(const QString& peerId, const QString& transferId, const QString& fileId) const;

    static constexpr auto lifetime = std::chrono::hours(48);

private:
    static QString keyOf(const QString& peerId, const QString& transferId, const QString& fileId);

    struct Entry {
        Time at;
        qint64 size = -1; // unknown
        QString landedAt; // empty unless noted by a landing by copy
    };

    QString _path;
    QHash<QString, Entry> _entries;
    bool _needsNewline = false; // the file ends in a line cut short that could not be rewritten
};

} // namespace dorvo
