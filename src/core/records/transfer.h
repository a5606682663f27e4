#pragma once

#include "core/base/clock.h"
#include "core/records/places.h"
#include "core/records/send_source.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace dorvo {

enum class TransferState { queued, sending, retrying, verifying, done, failed, cancelled };

QString stateName(TransferState state);

// One file of a transfer.
struct TransferFile {
    QString id;
    QString name;
    qint64 size = 0;
    qint64 bytes = 0;
    bool done = false;
    std::optional<QString> path;
};

// One batch of files moving between this PC and one peer, in either direction.
class Transfer {
public:
    virtual ~Transfer() = default;

    // Fixed for the transfer's life: every request of it names them, and nothing may move them
    // out (QCoro 0.8's co_return moves from what it is given).
    const QString transferId;
    const QString peerId;
    std::vector<TransferFile> files;
    TransferState state = TransferState::queued;
    std::optional<QString> error;
    double speed = 0;
    qint64 lastBytes = 0;

    qint64 totalBytes() const;
    qint64 doneBytes() const;
    double progress() const;
    bool active() const;
    // The first file not yet confirmed, or null.
    TransferFile* current();

    // What a row shows: how many files, how many of them are done, and the first file not done
    // yet (the last one once all are). Still answered after the file list was let go.
    size_t fileCount() const;
    size_t filesDone() const;
    QString shownFile() const;

    // Keeps what the row of an ended transfer shows and frees its file list, which may hold a
    // hundred thousand files. Only for a transfer nothing reads the files of any more: `files`
    // is empty from here on.
    virtual void letGoOfFiles();
    bool filesLetGo() const { return _ended.has_value(); }

    // Folds the bytes moved since the last sample into the smoothed speed.
    void sampleSpeed(Micros elapsed);

protected:
    Transfer(QString id, QString peer, std::vector<TransferFile> transferFiles);

private:
    struct Ended {
        size_t fileCount = 0;
        size_t filesDone = 0;
        qint64 totalBytes = 0;
        qint64 doneBytes = 0;
        QString shownFile;
    };
    std::optional<Ended> _ended;
};

class OutgoingTransfer : public Transfer {
public:
    // File i gets the id "i" and the name and size of source i.
    OutgoingTransfer(QString id, QString peer, std::vector<SendSource> sendSources,
                     std::optional<DropFolder> destination);

    std::vector<SendSource> sources;
    std::optional<DropFolder> dest;
    bool cancelled = false;
    std::function<void()> onCancel;

    void letGoOfFiles() override;
};

class IncomingTransfer : public Transfer {
public:
    IncomingTransfer(QString id, QString peer, std::vector<TransferFile> transferFiles,
                     std::optional<QString> folder);

    std::optional<QString> dir;
    std::optional<QString> saf; // a content-URI destination; only the phone build has them
    Time lastActivity = now();
    // Requests working on one of the files right now (see FileListHold).
    int fileListHolds = 0;
};

} // namespace dorvo
