/*
 * The constructor wires the controller's parts together, start() brings up identity, storage,
 * server and discovery, and a tick samples speeds and emits changed() when something moved. Most
 * other methods hand straight over to one part. The parts report through their changed signals,
 * forwarded as the controller's, and through _publish, which queues events until after the
 * reporting call.
 */
#include "core/controller/dorvo.h"

#include "core/base/detached.h"
#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/controller/server.h"
#include "core/files/pc_files.h"
#include "core/files/thumbs.h"
#include "core/link/discovery.h"
#include "core/link/net_addresses.h"
#include "core/link/peer_client.h"
#include "core/files/shared_roots.h"
#include "platform/platform.h"

#include <QDir>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

// Speeds are sampled about every fourth tick; an incoming transfer silent for 900 s (15 minutes)
// is failed.
constexpr auto tickInterval = 120ms;
constexpr auto sampleInterval = 480ms;
constexpr auto senderPatience = 900s;

// Dorvo::_publish as the parts take it.
std::function<void(DorvoEventPtr)> publisherOf(Dorvo* controller)
{
    return [controller](DorvoEventPtr event) { controller->_publish(std::move(event)); };
}

// A function-local static, so configureInstance can fill it before I() reads it, whatever the
// static initialization order.
Dorvo::Config& instanceConfig()
{
    static Dorvo::Config config;
    return config;
}
} // namespace

Dorvo::Dorvo() : Dorvo(Config()) {}

// The lambdas capture this and read _home, ips and the port only when called: at this point _home
// is just the configured dataDir and there is no server. Members are built in declaration order,
// so the peer book, transfer list, landed list and journal exist before the parts that are given
// them.
Dorvo::Dorvo(Config config, QObject* parent)
    : QObject(parent), _config(std::move(config)), _home(_config.dataDir), _lastSample(now()),
      _peerBook([this] { return _home; }, client),
      _pairing(_peerBook, {.me = me,
                           .client = client,
                           .port = [this] { return serverPort(); },
                           .addresses = [this] { return ips; },
                           .publish = publisherOf(this)}),
      _landedList([this] { return _home; }, inbox),
      _incoming(_transferList, _landedList,
                {.inbox = inbox,
                 .journal = _journal,
                 .dropFolder = [this](std::optional<Json> dest) { return _dropFolder(std::move(dest)); },
                 .stillTakesInto = [this](const QString& dir) { return offersBrowsing() && files()->sharesFolder(dir); },
                 .publish = publisherOf(this)}),
      _outgoing(_transferList, _landedList,
                {.client = client,
                 .greet = [this](std::shared_ptr<Peer> peer) { return hello(std::move(peer)); },
                 .files = [this] { return files(); },
                 .publish = publisherOf(this),
                 .retryStep = _config.retryStep,
                 .retryCap = _config.retryCap,
                 .awayLimit = _config.awayLimit})
{
    connect(&_peerBook, &PeerBook::changed, this, &Dorvo::changed);
    connect(&_pairing, &Pairing::changed, this, &Dorvo::changed);
    connect(&_landedList, &LandedList::changed, this, &Dorvo::changed);
    connect(&_incoming, &IncomingTransfers::changed, this, &Dorvo::changed);
    connect(&_outgoing, &OutgoingTransfers::changed, this, &Dorvo::changed);
    if (!_config.keepAwake)
        _config.keepAwake = platform::keepAwake;
    // The timers are only configured here; start() starts them, so a controller that was never
    // started never ticks or greets.
    _tick.setInterval(tickInterval);
    connect(&_tick, &QTimer::timeout, this, &Dorvo::_onTick);
    _helloTimer.setInterval(_config.helloInterval);
    connect(&_helloTimer, &QTimer::timeout, this, &Dorvo::_helloAll);
}

// Defined here, where PeerClient, DorvoServer and Discovery are complete types, as destroying
// their unique_ptrs requires.
Dorvo::~Dorvo() = default;

Dorvo& Dorvo::I()
{
    static auto* instance = new Dorvo(instanceConfig());
    return *instance;
}

void Dorvo::configureInstance(Config config)
{
    // Only a call before the first I() matters; the instance keeps the copy it was built with.
    instanceConfig() = std::move(config);
}

QCoro::Task<> Dorvo::start()
{
    // Any throw below lands in the catch: ready stays false and error holds its text, while steps
    // already done stay done, so the server can be listening when discovery fails.
    try {
        logLine(QStringLiteral("Dorvo: resolving app support dir"));
        _home = _config.dataDir.isEmpty() ? QString::fromStdString(platform::appSupportDir()) : _config.dataDir;
        if (!QDir().mkpath(_home))
            throw std::runtime_error((QStringLiteral("could not create the folder ") + _home).toStdString());

        logLine(QStringLiteral("Dorvo: minting identity"));
        me = co_await loadOrCreateIdentity(_home);

        // Order matters: client is built from the identity just minted, and the parts that read
        // _home through their lambdas now see the resolved folder.
        client = std::make_unique<PeerClient>(*me);
        _peerBook.load();
        _landedList.load();
        inbox.emplace(_resolveInboxDir());
        inbox->prepare();
        _journal.emplace(_home + QStringLiteral("/landing.journal"));

        logLine(QStringLiteral("Dorvo: starting server"));
        server = std::make_unique<DorvoServer>(*this, _config.firstPort, _config.portCount);
        server->start();

        // Discovery gets a lambda over ips rather than a copy, so refreshAddresses changes what it
        // reads.
        ips = _localAddresses();
        logLine(QStringLiteral("Dorvo: listening on ") + QString::number(server->port()) + QStringLiteral(" ips=[")
                + ips.join(QStringLiteral(", ")) + QLatin1Char(']'));

        discovery = std::make_unique<Discovery>(
            me->id, server->port(), [this] { return ips; },
            [this](const QString& id, const QString& address, qint64 port) { _onAnnounce(id, address, port); },
            _config.discoveryPort, _config.discoveryTargetPort);
        discovery->start();

        _helloTimer.start();
        _tick.start();
        _helloAll();
        ready = true;
        logLine(QStringLiteral("Dorvo: ready as ") + me->name);
    } catch (...) {
        error = errorText(std::current_exception());
        logLine(QStringLiteral("Dorvo startup failed: ") + *error + QLatin1Char('\n') + stackTrace());
    }
    Q_EMIT changed();
}

PcFiles* Dorvo::files()
{
    // Made lazily because sharedRoots is set by the entry; until then files() is null, which
    // offersBrowsing reads as no browsing. The inbox lambda yields an empty path while there is no
    // inbox.
    if (!_files && sharedRoots)
        _files = std::make_unique<PcFiles>(*sharedRoots, std::make_unique<Thumbnailer>(),
                                           [this] { return inbox ? inbox->dir() : QString(); });
    return _files.get();
}

std::vector<std::shared_ptr<Transfer>> Dorvo::activeTransfers() const
{
    return _transferList.active();
}

void Dorvo::_onTick()
{
    const auto at = now();
    const auto elapsed = at - _lastSample;
    const auto active = activeTransfers();

    // Example: with ticks at 120 ms, elapsed reads 120, 240, 360, then 480, when every active
    // transfer samples over that measured 480 ms and the clock resets.
    if (elapsed >= sampleInterval) {
        _lastSample = at;
        for (const auto& transfer : active) {
            transfer->sampleSpeed(elapsed);
            const auto incoming = std::dynamic_pointer_cast<IncomingTransfer>(transfer);
            if (incoming && at - incoming->lastActivity > senderPatience) {
                incoming->state = TransferState::failed;
                // A transfer that stopped on a full disk keeps saying so.
                if (incoming->error != IncomingTransfers::diskFullMessage())
                    incoming->error = QStringLiteral("Sender went away");
                _transferList.noteChanged(incoming);
            }
        }
    }

    // The signature lists each peer id with its online flag, so a peer coming or going notifies
    // even when no transfer moves.
    const auto signature = peerSignature(at);
    const bool moving = !active.empty();
    // keepAwake is called only when moving flips: once as the first transfer starts, once after
    // the last stops.
    if (moving != _awake) {
        _awake = moving;
        _config.keepAwake(moving);
    }
    // While anything is active every tick reports progress and notifies; when idle, only a change
    // in peer presence does.
    if (!moving && signature == _peerSig)
        return;
    _peerSig = signature;
    _transferList.noteProgress(active);
    Q_EMIT changed();
}

QStringList Dorvo::_localAddresses() const
{
    return _config.localAddresses ? _config.localAddresses() : localIPv4s();
}

QString Dorvo::peerSignature(Time at) const
{
    QStringList parts;
    for (const auto& [id, peer] : peers())
        parts << id + (peer->online(at) ? QStringLiteral(":true") : QStringLiteral(":false"));
    return parts.join(QLatin1Char(','));
}

void Dorvo::_publish(DorvoEventPtr published)
{
    // Queued rather than emitted, so listeners never run inside the operation that published. With
    // this as context, Qt drops the call if the controller is gone before the event is handled.
    QMetaObject::invokeMethod(this, [this, published] { Q_EMIT this->published(published); }, Qt::QueuedConnection);
}

// ---- Pairing and trusted peers ----

int Dorvo::serverPort() const
{
    return server ? server->port() : _config.firstPort;
}

QString Dorvo::pairingCode() const
{
    return _pairing.pairingCode();
}

void Dorvo::renewPairToken()
{
    _pairing.renewToken();
}

Json Dorvo::acceptPairing(const Json& body, const QString& address)
{
    return _pairing.acceptPairing(body, address);
}

std::shared_ptr<Peer> Dorvo::authenticate(const std::optional<QString>& id, const std::optional<QString>& key) const
{
    return _peerBook.authenticate(id, key);
}

void Dorvo::touchPeer(const std::shared_ptr<Peer>& peer, const QString& address)
{
    _peerBook.touch(peer, address);
}

QCoro::Task<bool> Dorvo::hello(std::shared_ptr<Peer> peer, std::optional<QString> host)
{
    return _pairing.hello(std::move(peer), std::move(host));
}

void Dorvo::peerHello(const std::shared_ptr<Peer>& peer, std::optional<qint64> port, std::optional<QString> name)
{
    _pairing.peerHello(peer, port, std::move(name));
}

void Dorvo::_helloAll()
{
    _pairing.helloAll();
}

void Dorvo::removePeer(const std::shared_ptr<Peer>& peer, bool tellPeer)
{
    _peerBook.remove(peer, tellPeer);
}

void Dorvo::_loadPeers()
{
    _peerBook.load();
}

void Dorvo::_savePeers()
{
    _peerBook.save();
}

std::vector<std::shared_ptr<Peer>> Dorvo::sortedPeers() const
{
    return _peerBook.sorted();
}

bool Dorvo::offersBrowsing()
{
    return files() && sharedRoots->browse();
}

// ---- Discovery ----

void Dorvo::_onAnnounce(const QString& id, const QString& address, qint64 port)
{
    const auto peer = _peerBook.find(id);
    if (!peer)
        return;
    // A peer already online at this host and port is not greeted again, so repeated announcements
    // do not each cause a hello.
    if (peer->online() && peer->host == address && peer->port == port)
        return;
    peer->port = port;
    // The coroutine lambda captures nothing and takes everything as parameters, which live in the
    // coroutine frame; captures would sit in the lambda temporary, gone after the first
    // suspension.
    startDetached([](Dorvo* self, std::shared_ptr<Peer> greeted, QString host) -> QCoro::Task<> {
        co_await self->hello(greeted, host);
    }(this, peer, address));
}

QCoro::Task<> Dorvo::refreshAddresses()
{
    // The lambdas given to pairing and discovery read ips when called, so they pick up the new
    // list.
    ips = _localAddresses();
    Q_EMIT changed();
    co_return;
}

// ---- Incoming transfers ----

QCoro::Task<Json> Dorvo::incomingOffer(std::shared_ptr<Peer> peer, Json body)
{
    return _incoming.offer(std::move(peer), std::move(body));
}

IncomingTarget Dorvo::incomingTarget(const QString& peerId, const QString& transferId, const QString& fileId)
{
    return _incoming.target(peerId, transferId, fileId);
}

QCoro::Task<Json> Dorvo::incomingDone(std::shared_ptr<Peer> peer, QString transferId, QString fileId, QString sha256)
{
    return _incoming.done(std::move(peer), std::move(transferId), std::move(fileId), std::move(sha256));
}

void Dorvo::incomingCancel(const Peer* peer, const QString& transferId)
{
    _incoming.cancel(peer, transferId);
}

QCoro::Task<std::optional<FsDestination>> Dorvo::_dropFolder(std::optional<Json> dest)
{
    if (!dest)
        co_return std::nullopt;
    // A dest given while browsing is off is refused with 403 rather than landed in the inbox.
    if (!offersBrowsing())
        throw DorvoException(me->name + QStringLiteral(" only accepts files into its Dorvo folder right now"), 403);
    co_return files()->destination(requireText(*dest, "r"), optionalText(*dest, "p").value_or(QString()));
}

// ---- Outgoing transfers ----

std::shared_ptr<OutgoingTransfer> Dorvo::send(std::shared_ptr<Peer> peer, std::vector<SendSource> sources,
                                              std::optional<DropFolder> dest)
{
    return _outgoing.send(std::move(peer), std::move(sources), std::move(dest));
}

void Dorvo::cancel(std::shared_ptr<Transfer> transfer)
{
    if (!transfer->active())
        return;
    // An outgoing transfer is cancelled with its peer looked up by id, which may be null; any
    // other is cancelled as incoming with no peer given, so it is not limited to one peer.
    if (auto outgoing = std::dynamic_pointer_cast<OutgoingTransfer>(transfer))
        _outgoing.cancel(outgoing, _peerBook.find(outgoing->peerId));
    else
        _incoming.cancel(nullptr, transfer->transferId);
    transfer->state = TransferState::cancelled;
    _transferList.noteChanged(transfer);
    Q_EMIT changed();
}

QCoro::Task<Json> Dorvo::pullToPeer(std::shared_ptr<Peer> peer, Json items, std::optional<Json> dest)
{
    return _outgoing.pullToPeer(std::move(peer), std::move(items), std::move(dest));
}

QString Dorvo::_describe(const std::exception_ptr& error)
{
    return OutgoingTransfers::describe(error);
}

void Dorvo::_trimTransfers()
{
    _transferList.trim();
}

// ---- The inbox and the landed list ----

QString Dorvo::_resolveInboxDir() const
{
    // Example: no inboxDir and a Downloads folder D give D/Dorvo; with no Downloads folder,
    // <home>/Dorvo.
    auto dir = _config.inboxDir;
    if (dir.isEmpty()) {
        const auto downloads = QString::fromStdString(platform::downloadsDir());
        dir = QDir(downloads.isEmpty() ? _home : downloads).filePath(QStringLiteral("Dorvo"));
    }
    if (!QDir().mkpath(dir))
        throw std::runtime_error((QStringLiteral("could not create the inbox folder ") + dir).toStdString());
    return dir;
}

void Dorvo::_loadLanded()
{
    _landedList.load();
}

void Dorvo::_addLanded(const std::vector<std::shared_ptr<LandedFile>>& files)
{
    _landedList.add(files);
}

void Dorvo::clearLanded()
{
    _landedList.clear();
}

void Dorvo::openInbox() const
{
    _landedList.openInbox();
}

void Dorvo::reveal(const QString& path)
{
    LandedList::reveal(path);
}

} // namespace dorvo
