/*
 * Builds test phones out of the core controller. Each kind of identity is generated once per
 * process and copied into every phone's data folder, so no phone waits on key generation. Pairing
 * reads the token, fingerprint and port from a pairing code, posts the phone's own identity to the
 * PC, then stores the PC from the reply as a peer and remembers its id. Later calls look that peer
 * up by the stored id and go through the phone's own peer client. start sets the name and platform
 * that pair sends, so it has to finish first.
 */
#include "fake_phone.h"

#include "core/link/identity.h"
#include "core/base/save_file.h"
#include "core/controller/server.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QUrlQuery>

namespace dorvo::testing {
namespace {
// Two identities per test process (one for PCs, one for phones), generated on first use.
QString identityTemplate(IdentityKind kind)
{
    // One folder and flag per kind, indexed by the enum's value (pc 0, phone 1); being static,
    // they live for the whole process.
    static QTemporaryDir folders[2];
    static bool made[2] = {false, false};
    const auto index = int(kind);
    if (!made[index]) {
        // Waits on the coroutine right here, so the file exists before its path is returned.
        QCoro::waitFor(loadOrCreateIdentity(folders[index].path()));
        made[index] = true;
    }
    return folders[index].path() + QStringLiteral("/identity.json");
}

QString queryValue(const QUrlQuery& query, const QString& key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}
} // namespace

Dorvo::Config testConfig(const QString& dataDir)
{
    Dorvo::Config config;
    config.dataDir = dataDir;
    config.keepAwake = [](bool) {};
    // Port 0 lets the system choose a free port.
    config.firstPort = 0;
    config.portCount = 1;
    config.discoveryPort = 0;
    config.discoveryTargetPort = 0;
    // An hour means no periodic greeting fires during a test.
    config.helloInterval = std::chrono::hours(1);
    config.inboxDir = dataDir + QStringLiteral("/inbox");
    // Retries back off in milliseconds, so tests that wait on them stay short.
    config.retryStep = std::chrono::milliseconds(5);
    config.retryCap = std::chrono::milliseconds(20);
    return config;
}

void seedIdentity(const QString& dataDir, IdentityKind kind, const QString& id)
{
    QDir().mkpath(dataDir);
    QFile source(identityTemplate(kind));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error("no identity template");
    auto identity = Json::parse(source.readAll().toStdString());
    // With an empty id the copy keeps the template's id, shared by every device of that kind.
    if (!id.isEmpty())
        identity["id"] = jsonText(id);
    saveJsonFile(dataDir + QStringLiteral("/identity.json"), identity);
}

FakePhone::FakePhone(QString name) : _name(std::move(name))
{
    // The id comes from the name, lowercased with spaces removed: "Pixel 7" gives "phone-pixel7".
    seedIdentity(_folder.path(), IdentityKind::phone, QStringLiteral("phone-") + _name.toLower().remove(QLatin1Char(' ')));
    _controller = std::make_unique<Dorvo>(testConfig(_folder.path()));
}

FakePhone::~FakePhone() = default;

QCoro::Task<> FakePhone::start()
{
    co_await _controller->start();
    if (!_controller->ready)
        throw std::runtime_error(_controller->error.value_or(QString()).toStdString());
    // Set on the loaded identity after start; pair sends these values.
    _controller->me->name = _name;
    _controller->me->platform = QStringLiteral("android");
    // Each request the server reports is kept in `received` as "METHOD /path" and then re-emitted.
    connect(_controller->server.get(), &DorvoServer::requestReceived, this,
            [this](const QByteArray& method, const QByteArray& path) {
                const auto seen = method + ' ' + path;
                received.append(seen);
                Q_EMIT requestReceived(seen);
            });
    // Wraps routes of the server, which exists only once start has run.
    _recordFsRequests();
}

QCoro::Task<Json> FakePhone::pair(QString code, QString host)
{
    // "+" stands for a space in the code; QUrlQuery leaves it alone.
    const QUrlQuery query(QUrl(code.replace(QLatin1Char('+'), QStringLiteral("%20"))).query());
    // "f" is the fingerprint expected of the PC, "p" its port and "t" the token; a missing or bad
    // "p" gives port 0.
    const auto fingerprint = queryValue(query, QStringLiteral("f"));
    const auto pcPort = queryValue(query, QStringLiteral("p")).toLongLong();
    const Json body{
        {"token", jsonText(queryValue(query, QStringLiteral("t")))},
        {"id", jsonText(me().id)},
        {"name", jsonText(me().name)},
        {"platform", jsonText(me().platform)},
        {"fp", jsonText(me().fingerprint)},
        {"port", port()},
    };
    auto reply = co_await _controller->client->request(QStringLiteral("POST"), fingerprint, host,
                                                       QStringLiteral("/v1/pair"), pcPort, body);
    auto peer = std::make_shared<Peer>();
    peer->id = requireText(reply, "id");
    peer->name = requireText(reply, "name");
    peer->platform = requireText(reply, "platform");
    // The fingerprint is taken from the code, not from the reply.
    peer->fingerprint = fingerprint;
    peer->secret = requireText(reply, "secret");
    peer->host = host;
    peer->port = requireInteger(reply, "port");
    peer->lastSeen = now();
    _controller->peerBook().put(peer);
    // Written to disk as after a real pairing; `_pcId` is what pc() and every call look up.
    _controller->_savePeers();
    _pcId = peer->id;
    co_return reply;
}

std::shared_ptr<Peer> FakePhone::pc() const
{
    // Null before pairing, or once the PC is gone from the peer book.
    const auto found = _controller->peers().find(_pcId);
    return found == _controller->peers().end() ? nullptr : found->second;
}

QCoro::Task<Json> FakePhone::call(QString method, QString path, std::optional<Json> body, Query query)
{
    // Fails before any network traffic when there is no paired PC.
    const auto peer = pc();
    if (!peer)
        throw std::logic_error("the phone is not paired");
    co_return co_await _controller->client->peerRequest(*peer, method, path, std::move(body), std::nullopt, query);
}

QCoro::Task<Json> FakePhone::callWith(Headers headers, QString method, QString path, std::optional<Json> body)
{
    const auto peer = pc();
    if (!peer)
        throw std::logic_error("the phone is not paired");
    // Only the given headers go out; a peer without a host is sent an empty one.
    co_return co_await _controller->client->request(method, peer->fingerprint, peer->host.value_or(QString()), path,
                                                    peer->port, std::move(body), std::move(headers));
}

} // namespace dorvo::testing
