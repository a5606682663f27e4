#pragma once

#include "core/base/clock.h"
#include "core/base/json_fields.h"
#include "core/controller/pairing.h"
#include "core/controller/peer_book.h"
#include "core/files/pc_files.h"
#include "core/link/identity.h"
#include "core/records/events.h"
#include "core/records/landed_file.h"
#include "core/records/peer.h"
#include "core/records/transfer.h"
#include "core/transfers/inbox.h"
#include "core/transfers/incoming_transfers.h"
#include "core/transfers/landed_list.h"
#include "core/transfers/outgoing_transfers.h"
#include "core/transfers/transfer_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class SharedRoots;
class Discovery;
class DorvoServer;
class PeerClient;

// The controller: owns this device's identity, the paired peers, the transfers and the landed
// list, and tells the screens whenever any of it changes. The work is done by the parts it owns
// (peer book, pairing, transfer list, incoming and outgoing transfers, landed list); the methods
// here of the same names hand over to them.
class Dorvo : public QObject {
    Q_OBJECT

public:
    struct Config {
        // The application-support folder; empty means the per-user one.
        QString dataDir;
        // Holds or releases the system's awake state while transfers run.
        std::function<void(bool)> keepAwake;
        // The inbox folder; empty means "Dorvo" in the user's Downloads folder.
        QString inboxDir;
        // HTTPS: the first port tried and how many follow it (0 and 1 for any free port).
        int firstPort = 53470;
        int portCount = 10;
        // Presence datagrams: the port listened on (0 for any free port) and the port sent to.
        quint16 discoveryPort = 53469;
        quint16 discoveryTargetPort = 53469;
        // Waits between attempts of an outgoing transfer: this times the attempt count, at most the cap.
        std::chrono::milliseconds retryStep = std::chrono::milliseconds(500);
        std::chrono::milliseconds retryCap = std::chrono::seconds(8);
        // How long an outgoing transfer waits for a peer that answers nothing before it fails.
        std::chrono::milliseconds awayLimit = std::chrono::seconds(60);
        // How often every peer is greeted.
        std::chrono::milliseconds helloInterval = std::chrono::seconds(5);
        // This PC's LAN addresses, best first; empty means the system's (localIPv4s).
        std::function<QStringList()> localAddresses;
    };

    Dorvo();
    explicit Dorvo(Config config, QObject* parent = nullptr);
    ~Dorvo() override;

    // The process-wide controller, created on first use with the configuration given to
    // configureInstance (the entry sets it before anything else asks).
    static Dorvo& I();
    static void configureInstance(Config config);

    std::optional<Identity> me;
    std::unique_ptr<PeerClient> client;
    std::unique_ptr<DorvoServer> server;
    std::unique_ptr<Discovery> discovery;
    std::optional<Inbox> inbox;
    SharedRoots* sharedRoots = nullptr; // set by the entry before start
    QStringList ips;
    bool ready = false;
    std::optional<QString> error;

    const QString& home() const { return _home; }

    // The parts.
    PeerBook& peerBook() { return _peerBook; }
    Pairing& pairing() { return _pairing; }
    TransferList& transferList() { return _transferList; }
    IncomingTransfers& incoming() { return _incoming; }
    OutgoingTransfers& outgoing() { return _outgoing; }
    LandedList& landedList() { return _landedList; }

    // Their state: the paired peers in pairing order, the transfers newest first, the landed
    // files newest first (at most 200), and the token inside the pairing code.
    const PeerBook::Peers& peers() const { return _peerBook.peers(); }
    const TransferList::Transfers& transfers() const { return _transferList.transfers(); }
    const LandedList::Files& landed() const { return _landedList.files(); }
    const QString& pairToken() const { return _pairing.token(); }

    // Brings the controller up; never fails: a failure is kept in `error`. Listeners are
    // notified once either way.
    QCoro::Task<> start();

    std::vector<std::shared_ptr<Transfer>> activeTransfers() const;

    // ---- Pairing and trusted peers ----

    // The server's port; the first port of the range before the server listens.
    int serverPort() const;
    // dorvo://pair?v=1&h=…&p=…&f=…&t=…&i=…&n=… built from the current addresses, port and token.
    QString pairingCode() const;
    // Replaces the pairing token, so the code shown so far stops working; notifies.
    void renewPairToken();
    // Answers POST /v1/pair: stores the phone as a peer and replaces the token. Throws
    // DorvoException 403 for a token that is not the current one.
    Json acceptPairing(const Json& body, const QString& address);
    // The peer whose id and secret these are; compares in time that depends on the length only.
    std::shared_ptr<Peer> authenticate(const std::optional<QString>& id, const std::optional<QString>& key) const;
    // Records a request from the peer at `address`.
    void touchPeer(const std::shared_ptr<Peer>& peer, const QString& address);
    // Greets the peer at `host` (else its stored host); true when it answered. A 401 answer
    // means the peer forgot us: it is removed here too.
    QCoro::Task<bool> hello(std::shared_ptr<Peer> peer, std::optional<QString> host = std::nullopt);
    // Takes the port and name a peer gave in a hello, in either direction.
    void peerHello(const std::shared_ptr<Peer>& peer, std::optional<qint64> port, std::optional<QString> name);
    // Starts a hello to every peer without waiting.
    void _helloAll();
    // Forgets the peer; with `tellPeer` it is sent an unpair notice first (not waited for).
    void removePeer(const std::shared_ptr<Peer>& peer, bool tellPeer = true);
    // Reads peers.json; a damaged file leaves the peers read before the damage.
    void _loadPeers();
    // Writes peers.json whole; a failed write waits for the next change.
    void _savePeers();
    // Online peers first, then the most recently seen (or paired).
    std::vector<std::shared_ptr<Peer>> sortedPeers() const;
    // Whether paired devices may browse this PC's shared folders.
    bool offersBrowsing();

    // The shared-folder service, made on first use once the settings exist; null before.
    PcFiles* files();

    // ---- Discovery ----

    // A presence datagram from another device.
    void _onAnnounce(const QString& id, const QString& address, qint64 port);
    // Rescans this PC's addresses into `ips`; notifies.
    QCoro::Task<> refreshAddresses();

    // ---- Incoming transfers ----

    // Answers an offer: creates or revives the transfer and tells the offsets held.
    QCoro::Task<Json> incomingOffer(std::shared_ptr<Peer> peer, Json body);
    // The transfer, file and part file a request names. Throws 404 and 410 refusals.
    IncomingTarget incomingTarget(const QString& peerId, const QString& transferId, const QString& fileId);
    // Checks a complete file against its digest and lands it.
    QCoro::Task<Json> incomingDone(std::shared_ptr<Peer> peer, QString transferId, QString fileId, QString sha256);
    // Stops a transfer (of that peer, when one is given) and drops its part files.
    void incomingCancel(const Peer* peer, const QString& transferId);
    // The folder an offer's "dest" names, or none for the inbox.
    QCoro::Task<std::optional<FsDestination>> _dropFolder(std::optional<Json> dest);

    // ---- Outgoing transfers ----

    // Starts sending the sources to the peer (into `dest` on it, else its inbox).
    std::shared_ptr<OutgoingTransfer> send(std::shared_ptr<Peer> peer, std::vector<SendSource> sources,
                                           std::optional<DropFolder> dest = std::nullopt);
    // Stops any active transfer; an outgoing one tells the peer.
    void cancel(std::shared_ptr<Transfer> transfer);
    // Answers a pull: sends the named shared items to the peer.
    QCoro::Task<Json> pullToPeer(std::shared_ptr<Peer> peer, Json items, std::optional<Json> dest);
    // What the user is shown for a failure.
    static QString _describe(const std::exception_ptr& error);
    // Keeps the newest 30 transfers, never dropping an active one.
    void _trimTransfers();

    // Samples speeds, gives up on silent senders and notifies when something moved.
    // Runs every 120 ms once started.
    void _onTick();

    // Queues an event for the listeners of `event`.
    void _publish(DorvoEventPtr event);

    // The inbox folder from the configuration, else "Dorvo" in Downloads; created when missing.
    // Throws std::runtime_error when it cannot be created.
    QString _resolveInboxDir() const;
    void _loadLanded();
    // Puts the files at the front of the landed list, keeps the newest 200 and saves the list.
    void _addLanded(const std::vector<std::shared_ptr<LandedFile>>& files);
    void clearLanded();
    // Shows the inbox folder, or a landed file selected in its folder, in the file manager.
    // Throws when the file manager cannot be started.
    void openInbox() const;
    static void reveal(const QString& path);

Q_SIGNALS:
    // The controller's state changed; readers rebuild what they show.
    void changed();
    // An event, delivered after the operation that published it has returned.
    void published(dorvo::DorvoEventPtr event);

private:
    QString peerSignature(Time at) const;
    QStringList _localAddresses() const;

    Config _config;
    QString _home;
    Time _lastSample;
    QString _peerSig;
    bool _awake = false;
    QTimer _tick;
    QTimer _helloTimer;
    std::unique_ptr<PcFiles> _files;
    PeerBook _peerBook;
    Pairing _pairing;
    TransferList _transferList;
    LandedList _landedList;
    std::optional<LandingJournal> _journal; // made at start, beside the inbox
    IncomingTransfers _incoming;
    OutgoingTransfers _outgoing;
};

} // namespace dorvo
