#pragma once

#include "core/base/json_fields.h"
#include "core/records/events.h"
#include "core/records/peer.h"
#include "core/records/places.h"
#include "core/records/send_source.h"
#include "core/records/transfer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class LandedList;
class PcFiles;
class PeerClient;
class TransferList;

// Files this PC sends to a peer: the offer, the uploads from the offsets the peer holds, the
// confirmations, and retries with a growing pause until the peer takes them or refuses.
class OutgoingTransfers : public QObject {
    Q_OBJECT

public:
    struct Links {
        // The owner's peer client, filled in when it starts.
        const std::unique_ptr<PeerClient>& client;
        // Greets the peer between attempts (its address may have changed).
        std::function<QCoro::Task<bool>(std::shared_ptr<Peer>)> greet;
        // The shared-folder service a pull reads from; null while there is none.
        std::function<PcFiles*()> files;
        // Queues an event for the owner's listeners.
        std::function<void(DorvoEventPtr)> publish;
        // Waits between attempts: this times the attempt count, at most the cap.
        std::chrono::milliseconds retryStep;
        std::chrono::milliseconds retryCap;
        // How long a send waits for a peer that answers nothing (neither a request from it nor a
        // reply to a greeting) before it fails.
        std::chrono::milliseconds awayLimit;
    };

    OutgoingTransfers(TransferList& transfers, LandedList& landed, Links links, QObject* parent = nullptr);

    // Starts sending the sources to the peer (into `dest` on it, else its inbox).
    std::shared_ptr<OutgoingTransfer> send(std::shared_ptr<Peer> peer, std::vector<SendSource> sources,
                                           std::optional<DropFolder> dest = std::nullopt);
    // Stops the transfer; the peer, when known, is told (not waited for).
    void cancel(const std::shared_ptr<OutgoingTransfer>& transfer, std::shared_ptr<Peer> peer);
    // Answers a pull: sends the named shared items to the peer, after walking them on a worker.
    // Throws a 400 refusal when they hold nothing to send.
    QCoro::Task<Json> pullToPeer(std::shared_ptr<Peer> peer, Json items, std::optional<Json> dest);
    // What the user is shown for a failure.
    static QString describe(const std::exception_ptr& error);

Q_SIGNALS:
    // A transfer changed; readers rebuild what they show.
    void changed();

private:
    QCoro::Task<> _run(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer);
    QCoro::Task<bool> _attempt(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer, int& failures);
    // `waitingSince`: when the run started waiting for the peer (its start, or the last file it
    // confirmed).
    QCoro::Task<bool> _settleFailure(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer,
                                     std::exception_ptr failure, int failures, Time waitingSince);
    // Confirms an uploaded file and marks it done; throws what the request throws.
    QCoro::Task<> _confirm(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer, size_t index,
                           QString digest);
    QCoro::Task<QString> _upload(std::shared_ptr<OutgoingTransfer> transfer, std::shared_ptr<Peer> peer, size_t index,
                                 qint64 offset);
    void _finish(const std::shared_ptr<OutgoingTransfer>& transfer);
    QCoro::Task<> _greet(std::shared_ptr<Peer> peer);
    QCoro::Task<> _tellCancelled(std::shared_ptr<Peer> peer, QString transferId);

    TransferList& _transfers;
    LandedList& _landed;
    Links _links;
};

} // namespace dorvo
