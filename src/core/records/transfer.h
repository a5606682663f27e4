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

    QString transferId;
    QString peerId;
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

    // Folds the bytes moved since the last sample into the smoothed speed.
    void sampleSpeed(Micros elapsed);

protected:
    Transfer(QString id, QString peer, std::vector<TransferFile> transferFiles);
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
};

class IncomingTransfer : public Transfer {
public:
    IncomingTransfer(QString id, QString peer, std::vector<TransferFile> transferFiles,
                     std::optional<QString> folder);

    std::optional<QString> dir;
    std::optional<QString> saf; // a content-URI destination; only the phone build has them
    Time lastActivity = now();
};

} // namespace dorvo
