#pragma once

#include "core/controller/dorvo.h"
#include "core/files/shared_roots.h"
#include "core/link/peer_client.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace dorvo::testing {

// The configuration for a controller under test: its own data folder, any free HTTPS port,
// any free discovery port, no broadcasts on the network and no periodic greetings (tests
// greet explicitly).
Dorvo::Config testConfig(const QString& dataDir);

enum class IdentityKind { pc, phone };

// Writes a ready identity into `dataDir`, so a controller skips the slow key generation.
// Identities of one kind share their keys; `id` gives the device an id of its own.
void seedIdentity(const QString& dataDir, IdentityKind kind = IdentityKind::pc, const QString& id = QString());

// A phone made of the core's own pieces: a controller of its own (own identity in a temporary
// folder, platform "android", own server on a free port, own peer client). It pairs from a
// pairing code, answers hello and unpair through its server, and can call any route of the PC.
class FakePhone : public QObject {
    Q_OBJECT

public:
    explicit FakePhone(QString name = QStringLiteral("Pixel"));
    ~FakePhone() override;

    // Brings the controller up; must complete before anything else.
    QCoro::Task<> start();

    Dorvo& controller() { return *_controller; }
    const Identity& me() const { return *_controller->me; }
    int port() const { return _controller->serverPort(); }

    // POST /v1/pair to the PC of this pairing code (reached at `host`); on success the PC is
    // stored as this phone's peer. Returns the reply.
    QCoro::Task<Json> pair(QString code, QString host = QStringLiteral("127.0.0.1"));
    // The PC this phone paired with, none before.
    std::shared_ptr<Peer> pc() const;

    // Calls a route of the PC with this phone's credentials.
    QCoro::Task<Json> call(QString method, QString path, std::optional<Json> body = std::nullopt, Query query = {});
    // Calls a route of the PC with exactly these headers.
    QCoro::Task<Json> callWith(Headers headers, QString method, QString path, std::optional<Json> body = std::nullopt);

    // ---- Browsing the PC's shared folders (fake_phone_fs.cpp) ----
    // Item lists and bodies are plain JSON so that tests can send anything.

    // A list of {"r", "p"} items.
    static Json fsItems(std::initializer_list<std::pair<QString, QString>> items);

    QCoro::Task<Json> fsRoots();
    QCoro::Task<Json> fsList(QString r, QString p = {});
    QCoro::Task<Json> fsSearch(QString q);
    // GET /v1/fs/thumb; "s" is left out when none.
    QCoro::Task<BytesReply> fsThumb(QString r, QString p, std::optional<QString> s = std::nullopt);
    QCoro::Task<BytesReply> fsRaw(QString r, QString p);
    QCoro::Task<Json> fsRename(QString r, QString p, QString name);
    // "p" is left out when none.
    QCoro::Task<Json> fsMkdir(QString r, std::optional<QString> p, QString name);
    QCoro::Task<Json> fsMove(Json items, QString r, std::optional<QString> p = std::nullopt);
    QCoro::Task<Json> fsCopy(Json items, QString r, std::optional<QString> p = std::nullopt);
    QCoro::Task<Json> fsDelete(Json items);
    // "dest" is left out when none.
    QCoro::Task<Json> fsPull(Json items, std::optional<Json> dest = std::nullopt);

    // ---- Sharing the phone's own folders (fake_phone_share.cpp) ----

    // Offers these folders for browsing by the PC, browsing switched on.
    void share(const QStringList& folders);
    SharedRoots& sharedRoots() { return *_sharedRoots; }

    // From now on every thumbnail request waits at the phone until released, oldest first.
    void holdThumbs();
    // Lets the oldest held thumbnail request through; false when none is held.
    bool releaseThumb();
    // Lets every held request through and stops holding.
    void releaseThumbs();
    int heldThumbs() const { return int(_heldThumbs.size()); }
    // The "p" of every thumbnail request, in the order they arrived.
    QStringList thumbsAsked;
    // The body of the last pull request.
    std::optional<Json> lastPullBody;

    // Requests the phone's server received, as "METHOD /path", in order.
    QList<QByteArray> received;
    int receivedCount(const QByteArray& methodAndPath) const { return int(received.count(methodAndPath)); }

Q_SIGNALS:
    void requestReceived(QByteArray methodAndPath);

private:
    QString _name;
    QTemporaryDir _folder;
    std::unique_ptr<Dorvo> _controller;
    QString _pcId;
    std::unique_ptr<SharedRoots> _sharedRoots;
    bool _holdingThumbs = false;
    std::deque<std::shared_ptr<QPromise<void>>> _heldThumbs;

    void _recordFsRequests();
};

} // namespace dorvo::testing
