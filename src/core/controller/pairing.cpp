#include "core/controller/pairing.h"

#include "core/base/detached.h"
#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/base/random_token.h"
#include "core/controller/peer_book.h"
#include "core/link/peer_client.h"

#include <QUrl>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

// Time limit for one hello request.
constexpr auto helloLimit = 4s;

// Letters, digits and "-._~" as they are, a space as "+", every other UTF-8 byte as %XX.
QString formEncode(const QString& text)
{
    // Unreserved characters pass through, spaces become "+", and a literal "+" in the text is
    // encoded as %2B, so it cannot be confused with a space. For example, "My PC+" becomes
    // "My+PC%2B".
    return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

// True only for a DorvoException whose status is 401. Any other exception, or a DorvoException
// with another status, gives false.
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

Pairing::Pairing(PeerBook& book, Links links, QObject* parent)
    : QObject(parent), _book(book), _links(std::move(links)), _token(randomToken(9))
{
}

void Pairing::setToken(QString token)
{
    _token = std::move(token);
    Q_EMIT tokenChanged();
}

QString Pairing::pairingCode() const
{
    const auto& me = _links.me;
    // Keys keep this fixed order. An empty value is written as the bare key, so with no identity
    // loaded the code reads "…&f&t=…&i&n".
    const std::pair<QString, QString> parameters[] = {
        {QStringLiteral("v"), QStringLiteral("1")},
        {QStringLiteral("h"), _links.addresses().join(QLatin1Char(','))},
        {QStringLiteral("p"), QString::number(_links.port())},
        {QStringLiteral("f"), me ? me->fingerprint : QString()},
        {QStringLiteral("t"), _token},
        {QStringLiteral("i"), me ? me->id : QString()},
        {QStringLiteral("n"), me ? me->name : QString()},
    };
    QStringList query;
    for (const auto& [key, value] : parameters)
        query << (value.isEmpty() ? formEncode(key) : formEncode(key) + QLatin1Char('=') + formEncode(value));
    return QStringLiteral("dorvo://pair?") + query.join(QLatin1Char('&'));
}

void Pairing::renewToken()
{
    _token = randomToken(9);
    Q_EMIT tokenChanged();
    Q_EMIT changed();
}

Json Pairing::acceptPairing(const Json& body, const QString& address)
{
    // A missing token and a wrong one get the same 403. The comparison is on UTF-8 bytes through
    // PeerBook::sameSecret.
    const auto token = textIfPresent(body, "token");
    if (!token || !PeerBook::sameSecret(token->toUtf8(), _token.toUtf8()))
        throw DorvoException(QStringLiteral("That code expired — scan the one on screen now."), 403);

    auto peer = std::make_shared<Peer>();
    // The peer's secret is generated here and leaves the PC only in this reply. The other fields
    // come from the body, and an empty remote address leaves the host unset.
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

    // The peer is stored before the token is replaced. The book is saved after tokenChanged, so a
    // failed save, which is only logged, does not keep the old code valid.
    _book.put(peer);
    _token = randomToken(9);
    Q_EMIT tokenChanged();
    _book.save();
    logLine(QStringLiteral("Dorvo: paired with ") + peer->name);
    _links.publish(std::make_shared<PeerPaired>());
    Q_EMIT changed();

    // The reply is this device's public info plus the new secret and the server's current port.
    auto reply = _links.me->publicInfo();
    reply["secret"] = jsonText(peer->secret);
    reply["port"] = _links.port();
    return reply;
}

Json Pairing::helloBody() const
{
    return Json{{"port", _links.port()}, {"name", jsonText(_links.me->name)}};
}

QCoro::Task<bool> Pairing::hello(std::shared_ptr<Peer> peer, std::optional<QString> host)
{
    // No host to try, or no peer client yet, returns false without sending anything.
    const auto target = host ? host : peer->host;
    if (!target || !_links.client)
        co_return false;
    // Built outside the awaited call: GCC 12 miscompiles brace-built JSON inside co_await.
    const auto greeting = helloBody();
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await _links.client->peerRequest(*peer, QStringLiteral("POST"), QStringLiteral("/v1/hello"),
                                                    greeting, target, {}, helloLimit);
    } catch (...) {
        failure = std::current_exception();
    }
    // Any failure means false. Only a 401 removes the peer, and then without sending an unpair
    // notice, since that peer already rejected us.
    if (failure) {
        if (isUnauthorized(failure))
            _book.remove(peer, false);
        co_return false;
    }

    // Compared before the host is overwritten. Only a host change triggers a save here, so a
    // greeting that merely updates lastSeen stays in memory.
    const bool moved = peer->host != target;
    peer->host = target;
    peer->lastSeen = now();
    _book.noteChanged(peer);
    // Browsing counts as offered only for a boolean true. A missing or non-boolean "browse" reads
    // as false, and changed fires only when the flag flips.
    const auto browse = reply.contains("browse") && reply["browse"].is_boolean() && reply["browse"].get<bool>();
    if (browse != peer->browse) {
        peer->browse = browse;
        Q_EMIT changed();
    }
    // A failure while taking the port and name gives false, even though the host and lastSeen were
    // already recorded.
    bool ok = true;
    try {
        peerHello(peer, optionalInteger(reply, "port"), optionalText(reply, "name"));
    } catch (const std::exception&) {
        ok = false;
    }
    if (moved)
        _book.save();
    co_return ok;
}

// An empty name is ignored. The book is saved and changed emitted only when the port or name
// actually differs.
void Pairing::peerHello(const std::shared_ptr<Peer>& peer, std::optional<qint64> port, std::optional<QString> name)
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
    _book.noteChanged(peer);
    _book.save();
    Q_EMIT changed();
}

void Pairing::helloAll()
{
    // The hellos run over a snapshot of the peers rather than the book's map itself. Each
    // coroutine takes `this` and the peer as parameters, so they live in its frame after the
    // temporary lambda is gone.
    std::vector<std::shared_ptr<Peer>> all;
    for (const auto& [id, peer] : _book.peers())
        all.push_back(peer);
    for (const auto& peer : all)
        startDetached([](Pairing* self, std::shared_ptr<Peer> greeted) -> QCoro::Task<> {
            co_await self->hello(greeted);
        }(this, peer));
}

} // namespace dorvo
