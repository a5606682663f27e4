/*
 * Holds the paired peers in an id-keyed ordered map, announces every addition, change and removal
 * through signals, and writes the whole table to peers.json under the home folder on save. Callers
 * that put or clear must call save themselves. authenticate looks a peer up by id and compares its
 * secret in constant time. remove can first send the peer a detached unpair request and ignores a
 * peer object that is no longer the stored one. sorted gives a display order.
 */
#include "core/controller/peer_book.h"

#include "core/base/detached.h"
#include "core/base/log.h"
#include "core/base/save_file.h"
#include "core/link/peer_client.h"

#include <QFile>

#include <openssl/crypto.h>

#include <algorithm>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

// Time limit for the unpair notice.
constexpr auto unpairLimit = 3s;
} // namespace

bool PeerBook::sameSecret(const QByteArray& a, const QByteArray& b)
{
    // Different lengths return false at once, so only the length affects timing. Equal lengths go
    // through CRYPTO_memcmp, which reads every byte whatever the content.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), std::size_t(a.size())) == 0;
}

PeerBook::PeerBook(std::function<QString()> home, const std::unique_ptr<PeerClient>& client, QObject* parent)
    : QObject(parent), _home(std::move(home)), _client(client)
{
}

std::shared_ptr<Peer> PeerBook::find(const QString& id) const
{
    const auto found = _peers.find(id);
    return found == _peers.end() ? nullptr : found->second;
}

void PeerBook::put(std::shared_ptr<Peer> peer)
{
    const bool replaces = _peers.find(peer->id) != _peers.end();
    // On an existing id, ordered_map's operator[] overwrites the value in place, so a replaced
    // peer keeps its pairing position.
    _peers[peer->id] = peer;
    if (replaces)
        Q_EMIT peerChanged(peer);
    else
        Q_EMIT peerAdded(peer);
}

void PeerBook::clear()
{
    // The copy lets the table be emptied before any peerRemoved fires, so receivers already see
    // the cleared book.
    const auto forgotten = _peers;
    _peers.clear();
    for (const auto& [id, peer] : forgotten)
        Q_EMIT peerRemoved(peer);
}

void PeerBook::noteChanged(const std::shared_ptr<Peer>& peer)
{
    Q_EMIT peerChanged(peer);
}

std::shared_ptr<Peer> PeerBook::authenticate(const std::optional<QString>& id, const std::optional<QString>& key) const
{
    // A missing id or key gives null without a lookup.
    if (!id || !key)
        return nullptr;
    const auto found = _peers.find(*id);
    if (found == _peers.end())
        return nullptr;
    return sameSecret(found->second->secret.toUtf8(), key->toUtf8()) ? found->second : nullptr;
}

void PeerBook::touch(const std::shared_ptr<Peer>& peer, const QString& address)
{
    // Only a changed address is saved. lastSeen alone is not written to disk, while peerChanged
    // fires on every request.
    const bool moved = peer->host != std::optional(address);
    peer->host = address;
    peer->lastSeen = now();
    if (moved)
        save();
    Q_EMIT peerChanged(peer);
}

void PeerBook::remove(const std::shared_ptr<Peer>& peer, bool tellPeer)
{
    if (tellPeer && _client && peer->host) {
        // The client pointer and a copy of the Peer are coroutine parameters, so the notice can
        // still be sent after the entry below is erased. Failures are dropped.
        startDetached([](PeerClient* caller, Peer told) -> QCoro::Task<> {
            try {
                co_await caller->peerRequest(told, QStringLiteral("POST"), QStringLiteral("/v1/unpair"), Json::object(),
                                             std::nullopt, {}, unpairLimit);
            } catch (...) {
                // The peer learns it on its next request, which gets 401.
            }
        }(_client.get(), *peer));
    }
    const auto found = _peers.find(peer->id);
    // A hello answered late must not remove a newer pairing of the same device.
    if (found == _peers.end() || found->second != peer)
        return;
    _peers.erase(found);
    Q_EMIT peerRemoved(peer);
    save();
    logLine(QStringLiteral("Dorvo: unpaired ") + peer->name);
    Q_EMIT changed();
}

void PeerBook::load()
{
    // A missing or unreadable file loads nothing. Existing entries are not cleared first, so an id
    // already present is replaced through put.
    QFile file(_home() + QStringLiteral("/peers.json"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    try {
        const auto bytes = file.readAll();
        const auto json = Json::parse(bytes.constBegin(), bytes.constEnd());
        if (!json.is_array())
            return;
        // A top-level value that is not an array is ignored. Elements are taken in file order
        // until one fails to parse.
        for (const auto& element : json)
            put(std::make_shared<Peer>(Peer::fromJson(element)));
    } catch (const std::exception&) {
        // The peers read so far stay; the rest of a damaged file is skipped.
    }
}

void PeerBook::save()
{
    try {
        auto json = Json::array();
        // Peers are written in map order, which is pairing order, and errors are logged instead of
        // thrown.
        for (const auto& [id, peer] : _peers)
            json.push_back(peer->toJson());
        saveJsonFile(_home() + QStringLiteral("/peers.json"), json);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Dorvo: could not save peers: ") + QString::fromUtf8(e.what()));
    }
}

std::vector<std::shared_ptr<Peer>> PeerBook::sorted() const
{
    std::vector<std::shared_ptr<Peer>> sorted;
    for (const auto& [id, peer] : _peers)
        sorted.push_back(peer);
    const auto at = now();
    // stable_sort keeps pairing order for ties. Offline peers are ordered by lastSeen, falling
    // back to pairedAt, newest first. For example, one never seen but paired at time 200 comes
    // before one last seen at time 150.
    std::stable_sort(sorted.begin(), sorted.end(), [at](const auto& a, const auto& b) {
        const bool aOnline = a->online(at);
        const bool bOnline = b->online(at);
        if (aOnline != bOnline)
            return aOnline;
        // Online peers greet every few seconds: ordering them by when they were last seen would
        // swap them at every greeting. By name they stay put (pairing order among equal names).
        if (aOnline)
            return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
        return a->lastSeen.value_or(a->pairedAt) > b->lastSeen.value_or(b->pairedAt);
    });
    return sorted;
}

} // namespace dorvo
