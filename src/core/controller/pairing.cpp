// The controller's side of pairing: the pairing code, the table of trusted peers and
// peers.json, request authentication and each peer's address and liveness.

#include "core/controller/dorvo.h"

#include "core/files/shared_roots.h"

#include "core/base/detached.h"
#include "core/link/discovery.h"
#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/link/net_addresses.h"
#include "core/link/peer_client.h"
#include "core/base/random_token.h"
#include "core/base/save_file.h"
#include "core/controller/server.h"

#include <QFile>
#include <QUrl>

#include <openssl/crypto.h>

#include <algorithm>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

constexpr auto helloLimit = 4s;
constexpr auto unpairLimit = 3s;

// Letters, digits and "-._~" as they are, a space as "+", every other UTF-8 byte as %XX.
QString formEncode(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), std::size_t(a.size())) == 0;
}

bool isUnauthorized(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DorvoException& e) {
        return e.status() == 401;
    } catch (...) {
        return false;
    }
}
} // namespace

int Dorvo::serverPort() const
{
    return server ? server->port() : _config.firstPort;
}

QString Dorvo::pairingCode() const
{
    const std::pair<QString, QString> parameters[] = {
        {QStringLiteral("v"), QStringLiteral("1")},
        {QStringLiteral("h"), ips.join(QLatin1Char(','))},
        {QStringLiteral("p"), QString::number(serverPort())},
        {QStringLiteral("f"), me ? me->fingerprint : QString()},
        {QStringLiteral("t"), pairToken},
        {QStringLiteral("i"), me ? me->id : QString()},
        {QStringLiteral("n"), me ? me->name : QString()},
    };
    QStringList query;
    for (const auto& [key, value] : parameters)
        query << (value.isEmpty() ? formEncode(key) : formEncode(key) + QLatin1Char('=') + formEncode(value));
    return QStringLiteral("dorvo://pair?") + query.join(QLatin1Char('&'));
}

void Dorvo::renewPairToken()
{
    pairToken = randomToken(9);
    Q_EMIT changed();
}

Json Dorvo::acceptPairing(const Json& body, const QString& address)
{
    const auto token = textIfPresent(body, "token");
    if (!token || !sameBytes(token->toUtf8(), pairToken.toUtf8()))
        throw DorvoException(QStringLiteral("That code expired — scan the one on screen now."), 403);

    auto peer = std::make_shared<Peer>();
    peer->secret = randomToken(32);
    peer->id = requireText(body, "id");
    peer->name = requireText(body, "name");
    peer->platform = requireText(body, "platform");
    peer->fingerprint = requireText(body, "fp");
    peer->port = requireInteger(body, "port");
    if (!address.isEmpty())
        peer->host = address;
    peer->pairedAt = now();
    peer->lastSeen = peer->pairedAt;

    peers[peer->id] = peer;
    pairToken = randomToken(9);
    _savePeers();
    logLine(QStringLiteral("Dorvo: paired with ") + peer->name);
    _publish(std::make_shared<PeerPaired>());
    Q_EMIT changed();

    auto reply = me->publicInfo();
    reply["secret"] = jsonText(peer->secret);
    reply["port"] = serverPort();
    return reply;
}

std::shared_ptr<Peer> Dorvo::authenticate(const std::optional<QString>& id, const std::optional<QString>& key) const
{
    if (!id || !key)
        return nullptr;
    const auto found = peers.find(*id);
    if (found == peers.end())
        return nullptr;
    return sameBytes(found->second->secret.toUtf8(), key->toUtf8()) ? found->second : nullptr;
}

void Dorvo::touchPeer(const std::shared_ptr<Peer>& peer, const QString& address)
{
    const bool moved = peer->host != std::optional(address);
    peer->host = address;
    peer->lastSeen = now();
    if (moved)
        _savePeers();
}

Json Dorvo::helloBody() const
{
    return Json{{"port", serverPort()}, {"name", jsonText(me->name)}};
}

QCoro::Task<bool> Dorvo::hello(std::shared_ptr<Peer> peer, std::optional<QString> host)
{
    const auto target = host ? host : peer->host;
    if (!target || !client)
        co_return false;
    // Built outside the awaited call: GCC 12 miscompiles brace-built JSON inside co_await.
    const auto greeting = helloBody();
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await client->peerRequest(*peer, QStringLiteral("POST"), QStringLiteral("/v1/hello"), greeting,
                                             target, {}, helloLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (isUnauthorized(failure))
            removePeer(peer, false);
        co_return false;
    }

    const bool moved = peer->host != target;
    peer->host = target;
    peer->lastSeen = now();
    const auto browse = reply.contains("browse") && reply["browse"].is_boolean() && reply["browse"].get<bool>();
    if (browse != peer->browse) {
        peer->browse = browse;
        Q_EMIT changed();
    }
    bool ok = true;
    try {
        peerHello(peer, optionalInteger(reply, "port"), optionalText(reply, "name"));
    } catch (const std::exception&) {
        ok = false;
    }
    if (moved)
        _savePeers();
    co_return ok;
}

void Dorvo::peerHello(const std::shared_ptr<Peer>& peer, std::optional<qint64> port, std::optional<QString> name)
{
    bool changedAny = false;
    if (port && *port != peer->port) {
        peer->port = *port;
        changedAny = true;
    }
    if (name && !name->isEmpty() && *name != peer->name) {
        peer->name = *name;
        changedAny = true;
    }
    if (!changedAny)
        return;
    _savePeers();
    Q_EMIT changed();
}

void Dorvo::_helloAll()
{
    std::vector<std::shared_ptr<Peer>> all;
    for (const auto& [id, peer] : peers)
        all.push_back(peer);
    for (const auto& peer : all)
        startDetached([](Dorvo* self, std::shared_ptr<Peer> greeted) -> QCoro::Task<> {
            co_await self->hello(greeted);
        }(this, peer));
}

void Dorvo::removePeer(const std::shared_ptr<Peer>& peer, bool tellPeer)
{
    if (tellPeer && client && peer->host) {
        startDetached([](PeerClient* caller, Peer told) -> QCoro::Task<> {
            try {
                co_await caller->peerRequest(told, QStringLiteral("POST"), QStringLiteral("/v1/unpair"), Json::object(),
                                             std::nullopt, {}, unpairLimit);
            } catch (...) {
                // The peer learns it on its next request, which gets 401.
            }
        }(client.get(), *peer));
    }
    const auto found = peers.find(peer->id);
    // A hello answered late must not remove a newer pairing of the same device.
    if (found == peers.end() || found->second != peer)
        return;
    peers.erase(found);
    _savePeers();
    logLine(QStringLiteral("Dorvo: unpaired ") + peer->name);
    Q_EMIT changed();
}

void Dorvo::_loadPeers()
{
    QFile file(_home + QStringLiteral("/peers.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    try {
        const auto bytes = file.readAll();
        const auto json = Json::parse(bytes.constBegin(), bytes.constEnd());
        if (!json.is_array())
            return;
        for (const auto& element : json) {
            auto peer = std::make_shared<Peer>(Peer::fromJson(element));
            peers[peer->id] = std::move(peer);
        }
    } catch (const std::exception&) {
        // The peers read so far stay; the rest of a damaged file is skipped.
    }
}

void Dorvo::_savePeers()
{
    try {
        auto json = Json::array();
        for (const auto& [id, peer] : peers)
            json.push_back(peer->toJson());
        saveJsonFile(_home + QStringLiteral("/peers.json"), json);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Dorvo: could not save peers: ") + QString::fromUtf8(e.what()));
    }
}

std::vector<std::shared_ptr<Peer>> Dorvo::sortedPeers() const
{
    std::vector<std::shared_ptr<Peer>> sorted;
    for (const auto& [id, peer] : peers)
        sorted.push_back(peer);
    const auto at = now();
    std::stable_sort(sorted.begin(), sorted.end(), [at](const auto& a, const auto& b) {
        const bool aOnline = a->online(at);
        const bool bOnline = b->online(at);
        if (aOnline != bOnline)
            return aOnline;
        return a->lastSeen.value_or(a->pairedAt) > b->lastSeen.value_or(b->pairedAt);
    });
    return sorted;
}

bool Dorvo::offersBrowsing()
{
    return files() && sharedRoots->browse();
}

void Dorvo::_onAnnounce(const QString& id, const QString& address, qint64 port)
{
    const auto found = peers.find(id);
    if (found == peers.end())
        return;
    const auto peer = found->second;
    if (peer->online() && peer->host == address && peer->port == port)
        return;
    peer->port = port;
    startDetached([](Dorvo* self, std::shared_ptr<Peer> greeted, QString host) -> QCoro::Task<> {
        co_await self->hello(greeted, host);
    }(this, peer, address));
}

QCoro::Task<> Dorvo::refreshAddresses()
{
    ips = localIPv4s();
    Q_EMIT changed();
    co_return;
}

} // namespace dorvo
