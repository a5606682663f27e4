#include "core/controller/dorvo.h"

#include "core/base/deferred_save.h"
#include "core/base/detached.h"
#include "core/link/discovery.h"
#include "core/base/log.h"
#include "core/files/pc_files.h"
#include "core/files/thumbs.h"
#include "core/link/net_addresses.h"
#include "core/link/peer_client.h"
#include "platform/platform.h"
#include "core/base/random_token.h"
#include "core/controller/server.h"

#include <QDir>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

constexpr auto tickInterval = 120ms;
constexpr auto sampleInterval = 480ms;
constexpr auto senderPatience = 900s;

Dorvo::Config& instanceConfig()
{
    static Dorvo::Config config;
    return config;
}
} // namespace

Dorvo::Dorvo() : Dorvo(Config()) {}

Dorvo::Dorvo(Config config, QObject* parent)
    : QObject(parent), pairToken(randomToken(9)), _config(std::move(config)), _home(_config.dataDir),
      _lastSample(now())
{
    if (!_config.keepAwake)
        _config.keepAwake = platform::keepAwake;
    _tick.setInterval(tickInterval);
    connect(&_tick, &QTimer::timeout, this, &Dorvo::_onTick);
    _helloTimer.setInterval(_config.helloInterval);
    connect(&_helloTimer, &QTimer::timeout, this, &Dorvo::_helloAll);
}

Dorvo::~Dorvo() = default;

Dorvo& Dorvo::I()
{
    static auto* instance = new Dorvo(instanceConfig());
    return *instance;
}

void Dorvo::configureInstance(Config config)
{
    instanceConfig() = std::move(config);
}

QCoro::Task<> Dorvo::start()
{
    try {
        logLine(QStringLiteral("Dorvo: resolving app support dir"));
        _home = _config.dataDir.isEmpty() ? QString::fromStdString(platform::appSupportDir()) : _config.dataDir;
        if (!QDir().mkpath(_home))
            throw std::runtime_error((QStringLiteral("could not create the folder ") + _home).toStdString());

        logLine(QStringLiteral("Dorvo: minting identity"));
        me = co_await loadOrCreateIdentity(_home);

        client = std::make_unique<PeerClient>(*me);
        _loadPeers();
        _loadLanded();
        inbox.emplace(_resolveInboxDir());
        inbox->prepare();

        logLine(QStringLiteral("Dorvo: starting server"));
        server = std::make_unique<DorvoServer>(*this, _config.firstPort, _config.portCount);
        server->start();

        ips = localIPv4s();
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
    if (!_files && settings)
        _files = std::make_unique<PcFiles>(*settings, std::make_unique<Thumbnailer>(),
                                           [this] { return inbox ? inbox->dir() : QString(); });
    return _files.get();
}

std::vector<std::shared_ptr<Transfer>> Dorvo::activeTransfers() const
{
    std::vector<std::shared_ptr<Transfer>> active;
    std::copy_if(transfers.begin(), transfers.end(), std::back_inserter(active),
                 [](const auto& transfer) { return transfer->active(); });
    return active;
}

void Dorvo::_onTick()
{
    const auto at = now();
    const auto elapsed = at - _lastSample;
    const auto active = activeTransfers();

    if (elapsed >= sampleInterval) {
        _lastSample = at;
        for (const auto& transfer : active) {
            transfer->sampleSpeed(elapsed);
            const auto incoming = std::dynamic_pointer_cast<IncomingTransfer>(transfer);
            if (incoming && at - incoming->lastActivity > senderPatience) {
                incoming->state = TransferState::failed;
                incoming->error = QStringLiteral("Sender went away");
            }
        }
    }

    const auto signature = peerSignature(at);
    const bool moving = !active.empty();
    if (moving != _awake) {
        _awake = moving;
        _config.keepAwake(moving);
    }
    if (!moving && signature == _peerSig)
        return;
    _peerSig = signature;
    Q_EMIT changed();
}

QString Dorvo::peerSignature(Time at) const
{
    QStringList parts;
    for (const auto& [id, peer] : peers)
        parts << id + (peer->online(at) ? QStringLiteral(":true") : QStringLiteral(":false"));
    return parts.join(QLatin1Char(','));
}

void Dorvo::_publish(DorvoEventPtr published)
{
    QMetaObject::invokeMethod(this, [this, published] { Q_EMIT this->published(published); }, Qt::QueuedConnection);
}

} // namespace dorvo
