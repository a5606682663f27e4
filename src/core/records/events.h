#pragma once

#include "core/records/landed_file.h"
#include "core/records/transfer.h"

#include <QMetaType>

#include <memory>
#include <vector>

namespace dorvo {

// What the controller announces on its event channel. Listeners tell the kinds apart with
// dynamic_cast; delivery happens after the publishing operation has returned.
struct DorvoEvent {
    virtual ~DorvoEvent() = default;
};

// A transfer was added to the transfer list.
struct TransferStarted : DorvoEvent {};

// An outgoing transfer ended as done or failed, or an incoming one has all its files.
struct TransferFinished : DorvoEvent {
    explicit TransferFinished(std::shared_ptr<Transfer> finished) : transfer(std::move(finished)) {}
    std::shared_ptr<Transfer> transfer;
};

// Received files were verified and stored.
struct FilesLanded : DorvoEvent {
    FilesLanded(std::shared_ptr<IncomingTransfer> from, std::vector<std::shared_ptr<LandedFile>> rows)
        : transfer(std::move(from)), files(std::move(rows))
    {
    }
    std::shared_ptr<IncomingTransfer> transfer;
    std::vector<std::shared_ptr<LandedFile>> files;
};

// The disk filled up while a file of this transfer was arriving; it waits for space.
struct DiskFull : DorvoEvent {
    explicit DiskFull(std::shared_ptr<IncomingTransfer> waiting) : transfer(std::move(waiting)) {}
    std::shared_ptr<IncomingTransfer> transfer;
};

// A new pairing was accepted.
struct PeerPaired : DorvoEvent {};

using DorvoEventPtr = std::shared_ptr<const DorvoEvent>;

} // namespace dorvo

Q_DECLARE_METATYPE(dorvo::DorvoEventPtr)
