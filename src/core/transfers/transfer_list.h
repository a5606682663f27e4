#pragma once

#include "core/records/transfer.h"

#include <QObject>

#include <memory>
#include <vector>

namespace dorvo {

// The transfers of both directions, newest first, with at most 30 finished ones kept.
// Lives on the controller's thread; its signals are emitted after the list changed.
class TransferList : public QObject {
    Q_OBJECT

public:
    using Transfers = std::vector<std::shared_ptr<Transfer>>;

    explicit TransferList(QObject* parent = nullptr);

    const Transfers& transfers() const { return _transfers; }
    // The transfers still moving, in list order.
    Transfers active() const;
    std::shared_ptr<IncomingTransfer> findIncoming(const QString& peerId, const QString& transferId) const;

    // Puts the transfer at the front (row 0); the caller trims.
    void add(std::shared_ptr<Transfer> transfer);
    // Puts an older transfer at the back.
    void append(std::shared_ptr<Transfer> transfer);
    // Empties the list.
    void clear();
    // Keeps the newest 30 transfers, never dropping an active one.
    void trim();
    // Tells the readers that this transfer's state, error or files changed.
    void noteChanged(const std::shared_ptr<Transfer>& transfer);
    // Tells the readers that these transfers' bytes and speed moved.
    void noteProgress(const Transfers& moving);

Q_SIGNALS:
    // A transfer was put at `row`.
    void transferAdded(const std::shared_ptr<dorvo::Transfer>& transfer, int row);
    // The transfer that was at `row` left the list.
    void transferRemoved(const std::shared_ptr<dorvo::Transfer>& transfer, int row);
    // State, error or files of a transfer changed.
    void transferChanged(const std::shared_ptr<dorvo::Transfer>& transfer);
    // Only bytes and speed of a transfer changed.
    void transferProgressed(const std::shared_ptr<dorvo::Transfer>& transfer);

private:
    Transfers _transfers;
};

} // namespace dorvo
