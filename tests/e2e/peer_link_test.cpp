// The peer link end to end: a started controller and a fake phone talking HTTPS on loopback.

#include "core/link/discovery.h"
#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/link/peer_client.h"
#include "core/controller/server.h"
#include "core/link/tls_listener.h"
#include "support/link.h"
#include "support/http_replies.h"
#include "support/settle.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
// The error a request ended with, as a refusal.
std::optional<DorvoException> refusal(const Outcome<Json>& outcome)
{
    return outcome.errorAs<DorvoException>();
}

// A JSON request of `path` whose body is `json` with the request's head and length around it.
QByteArray jsonRequest(const QByteArray& path, const QByteArray& json, bool authenticated = true)
{
    // The head keeps an {AUTH} placeholder that the caller swaps for authLines(); unauthenticated
    // requests leave it out, so nothing needs replacing. Content-Length counts the JSON bytes, so
    // "{}" gives "Content-Length: 2".
    return "POST " + path + " HTTP/1.1\r\nHost: pc\r\n" + (authenticated ? "{AUTH}" : "") + "Content-Length: "
           + QByteArray::number(json.size()) + "\r\n\r\n" + json;
}

// {"<key>": [[[ … ]]]} with the arrays nested `depth` deep.
QByteArray nestedMember(const QByteArray& key, int depth)
{
    // The enclosing object adds one level to the arrays, so key "x" with depth 3 gives
    // {"x":[[[]]]}, four levels in all. Depth 63 is therefore 64 levels, the deepest the framing
    // cases expect to be read.
    return "{\"" + key + "\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

// A body of exactly `size` bytes: an object whose member "x" pads it out.
QByteArray paddedJson(qsizetype size)
{
    // The fixed parts take 21 + 2 = 23 bytes, so `size` must be at least 23. For 1 MiB (1048576)
    // the padding is 1048553 'a's. The "token" member lets a /v1/pair body within the cap be
    // judged on its token (403) rather than its shape.
    const QByteArray open = "{\"token\":\"none\",\"x\":\"", close = "\"}";
    return open + QByteArray(size - open.size() - close.size(), 'a') + close;
}

// Sends `head` and then `bodyBytes` bytes of body over TLS, all queued at once as a client that
// streams an upload does, and returns whatever came back until the connection ended or a whole
// reply arrived.
QByteArray sendWhileReading(int port, const QByteArray& head, qint64 bodyBytes)
{
    // The writes wait for `encrypted`, so head and body go out only once the handshake is done.
    // They are queued in one go, so the server sees a sender still pushing body bytes while it
    // decides.
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    QByteArray received;
    QObject::connect(&socket, &QSslSocket::encrypted, &socket, [&] {
        socket.write(head);
        socket.write(QByteArray(bodyBytes, 'b'));
    });
    QObject::connect(&socket, &QSslSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    // The wait ends on the first complete reply or on a closed socket. Its result is ignored
    // because the caller judges what `received` holds, and a 20 s limit covers the 8 MiB bodies.
    const bool ended = QTest::qWaitFor(
        [&] { return !repliesIn(received).isEmpty() || socket.state() == QAbstractSocket::UnconnectedState; }, 20000);
    Q_UNUSED(ended)
    return received + socket.readAll();
}

// A TLS connection from `source` that sent `request` and waited for one whole reply (`received`
// holds what came); it stays open as the server left it.
std::unique_ptr<QSslSocket> keptConnection(int port, const QByteArray& request, QByteArray& received,
                                           const QHostAddress& source = QHostAddress::LocalHost)
{
    auto socket = std::make_unique<QSslSocket>();
    auto* raw = socket.get();
    raw->setPeerVerifyMode(QSslSocket::VerifyNone);
    raw->bind(source);
    // `request` is captured by value because the socket, and this handler, outlive the call.
    QObject::connect(raw, &QSslSocket::encrypted, raw, [raw, request] { raw->write(request); });
    raw->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    const bool ended = QTest::qWaitFor(
        [&] {
            // With no readyRead handler, the predicate drains the socket on each poll itself.
            received += raw->readAll();
            return !repliesIn(received).isEmpty() || raw->state() == QAbstractSocket::UnconnectedState;
        },
        10000);
    Q_UNUSED(ended)
    return socket;
}

// The two authentication headers of the link's phone, as request lines.
QByteArray authLines(const Link& link)
{
    // The id is the phone's own, and the key is the secret the phone stored for the PC. Each line
    // ends in CRLF, so the text drops straight into the {AUTH} slot.
    return "x-dorvo-id: " + link.phone->me().id.toUtf8() + "\r\nx-dorvo-key: " + link.phone->pc()->secret.toUtf8() + "\r\n";
}

// A port nobody listens on at the moment.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port. The probe closes when it goes out of
    // scope, so the port is free only at that moment.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Besides the real routes, the list holds near misses: the root, unknown paths, a trailing slash
// and an uppercase path. withoutHeaders expects a 401 for them too, so the pairing check must come
// before any 404.
const QStringList routes = {
    QStringLiteral("/v1/info"),      QStringLiteral("/v1/pair"),       QStringLiteral("/v1/hello"),
    QStringLiteral("/v1/unpair"),    QStringLiteral("/v1/offer"),      QStringLiteral("/v1/data"),
    QStringLiteral("/v1/done"),      QStringLiteral("/v1/cancel"),     QStringLiteral("/v1/fs/roots"),
    QStringLiteral("/v1/fs/list"),   QStringLiteral("/v1/fs/search"),  QStringLiteral("/v1/fs/thumb"),
    QStringLiteral("/v1/fs/raw"),    QStringLiteral("/v1/fs/pull"),    QStringLiteral("/v1/fs/rename"),
    QStringLiteral("/v1/fs/mkdir"),  QStringLiteral("/v1/fs/move"),    QStringLiteral("/v1/fs/copy"),
    QStringLiteral("/v1/fs/delete"), QStringLiteral("/"),              QStringLiteral("/v1/nothing"),
    QStringLiteral("/v1/fs/other"),  QStringLiteral("/v1/hello/"),     QStringLiteral("/V1/HELLO"),
};
} // namespace

// Cases that change pairing, peers or limits start their own link with startLink(). Only cases
// that read, or whose requests are refused, use _shared.
class PeerLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Link> _shared; // for the read-only cases

private Q_SLOTS:
    void initTestCase() { _shared = startLink(); }
    void cleanupTestCase() { _shared.reset(); }

    void pairing()
    {
        // The link starts unpaired because this case performs the pairing itself.
        auto link = startLink(false);
        QSignalSpy events(link->pc.get(), &Dorvo::published);
        const auto code = link->pc->pairingCode();
        // The server port is carried as a "p" parameter with '&' on both sides, so it is not the
        // code's last parameter.
        QVERIFY(code.contains(QStringLiteral("&p=") + QString::number(link->pc->serverPort()) + QLatin1Char('&')));

        const auto outcome = settle(link->phone->pair(code));
        QVERIFY2(!outcome.error, outcome.describe().constData());
        const auto& reply = *outcome.value;
        std::vector<std::string> keys;
        for (const auto& [key, value] : reply.items())
            keys.push_back(key);
        // Comparing the keys as a vector checks their order as well as which members are present.
        QCOMPARE(keys, (std::vector<std::string>{"id", "name", "platform", "secret", "port"}));
        QCOMPARE(QString::fromStdString(reply["id"]), link->pc->me->id);
        QCOMPARE(reply["platform"], "windows");
        QCOMPARE(reply["secret"].get<std::string>().size(), std::size_t(43));
        QCOMPARE(reply["port"].get<int>(), link->pc->serverPort());

        const auto phone = link->phoneOnPc();
        QVERIFY(phone);
        // The PC records the phone's host as the loopback address the pairing request came from.
        QCOMPARE(phone->host, std::optional(QStringLiteral("127.0.0.1")));
        QCOMPARE(phone->fingerprint, link->phone->me().fingerprint);
        QCOMPARE(phone->platform, QStringLiteral("android"));
        QCOMPARE(phone->port, qint64(link->phone->port()));
        QCOMPARE(link->peersFile().size(), std::size_t(1));
        // QTRY_ is used because the event may be published after the reply has already reached the
        // phone.
        QTRY_COMPARE(events.size(), 1);
        QVERIFY(std::dynamic_pointer_cast<const PeerPaired>(events[0][0].value<DorvoEventPtr>()));

        // The code changed with the pairing; another phone scanning the old one is refused.
        QVERIFY(link->pc->pairingCode() != code);
        FakePhone late(QStringLiteral("Late"));
        // The second phone must be started before it can send a pairing request.
        QCoro::waitFor(late.start());
        const auto stale = refusal(settle(late.pair(code)));
        QVERIFY(stale);
        QCOMPARE(stale->status(), std::optional(403));
        QCOMPARE(stale->message(), QStringLiteral("That code expired — scan the one on screen now."));
        QCOMPARE(link->pc->peers().size(), std::size_t(1));

        // The paired phone is now let in.
        const auto hello = settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/hello"), Json::object()));
        QVERIFY2(!hello.error, hello.describe().constData());
    }

    void infoNeedsNoHeaders()
    {
        // The empty header set means no x-dorvo-id and no x-dorvo-key are sent.
        const auto outcome = settle(_shared->phone->callWith({}, QStringLiteral("GET"), QStringLiteral("/v1/info")));
        QVERIFY2(!outcome.error, outcome.describe().constData());
        const Json expected{{"id", _shared->pc->me->id.toStdString()},
                            {"name", _shared->pc->me->name.toStdString()},
                            {"platform", "windows"},
                            {"v", 1}};
        // The dumps are compared as text, so an extra member, a different value or a different
        // member order all fail.
        QCOMPARE(outcome.value->dump(), expected.dump());
    }

    void withoutHeaders_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        // 24 routes times 4 methods gives 96 rows. Two are skipped, leaving 94.
        for (const auto& path : routes)
            for (const auto* method : {"GET", "POST", "PUT", "DELETE"}) {
                const auto m = QString::fromLatin1(method);
                // GET /v1/info and POST /v1/pair are the two requests a stranger may make, so they
                // are left out.
                if ((m == QLatin1String("GET") && path == QLatin1String("/v1/info"))
                    || (m == QLatin1String("POST") && path == QLatin1String("/v1/pair")))
                    continue;
                QTest::addRow("%s %s", method, qPrintable(path)) << m << path;
            }
    }
    void withoutHeaders()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        // GET goes without a body, and the other methods send a small object, so the refusal
        // cannot come from a missing body.
        const auto body = method == QLatin1String("GET") ? std::optional<Json>() : std::optional<Json>(Json{{"x", 1}});
        const auto refused = refusal(settle(_shared->phone->callWith({}, method, path, body)));
        QVERIFY(refused);
        QCOMPARE(refused->status(), std::optional(401));
        QCOMPARE(refused->message(), QStringLiteral("Not paired"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("change"); // how the secret is altered
        QTest::addColumn<int>("status");
        QTest::newRow("right key") << QString() << 200;
        QTest::newRow("last byte differs") << QStringLiteral("last") << 401;
        QTest::newRow("one byte longer") << QStringLiteral("longer") << 401;
        QTest::newRow("other id") << QStringLiteral("id") << 401;
    }
    void keys()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        const auto pc = _shared->phone->pc();
        auto id = _shared->phone->me().id;
        auto key = pc->secret;
        // Switching the last character between 'A' and 'B' always changes it while keeping the
        // length.
        if (change == QLatin1String("last"))
            key.back() = key.back() == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        else if (change == QLatin1String("longer"))
            key += QLatin1Char('A');
        else if (change == QLatin1String("id"))
            id += QLatin1Char('x');
        const Headers headers{{QStringLiteral("x-dorvo-id"), id}, {QStringLiteral("x-dorvo-key"), key}};
        const auto outcome =
            settle(_shared->phone->callWith(headers, QStringLiteral("POST"), QStringLiteral("/v1/hello"), Json{{"name", "Pixel"}}));
        if (status == 200) {
            QVERIFY2(!outcome.error, outcome.describe().constData());
            return;
        }
        const auto refused = refusal(outcome);
        QVERIFY(refused);
        QCOMPARE(refused->status(), std::optional(status));
        // Every wrong variant gets the same "Not paired" text.
        QCOMPARE(refused->message(), QStringLiteral("Not paired"));
    }

    void helloFromThePhone()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        // Port 1 and a cleared lastSeen are stale values that only the phone's hello can correct.
        phone->port = 1;
        phone->lastSeen.reset();
        link->phone->controller().me->name = QStringLiteral("Pixel 9");
        QSignalSpy changed(link->pc.get(), &Dorvo::changed);

        // The phone's controller sends the hello to its stored record of the PC.
        QVERIFY(QCoro::waitFor(link->phone->controller().hello(link->phone->pc())));

        QCOMPARE(phone->port, qint64(link->phone->port()));
        QCOMPARE(phone->name, QStringLiteral("Pixel 9"));
        QVERIFY(phone->online());
        QVERIFY(!changed.isEmpty());
        // The new name must reach the peers file as well as the in-memory peer.
        QCOMPARE(link->peersFile()[0]["name"], "Pixel 9");
        // The phone took the PC's answer as its own hello.
        QCOMPARE(link->phone->pc()->name, link->pc->me->name);
        QCOMPARE(link->phone->pc()->browse, false);
    }

    void helloFromThePc()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        // The stale name on the PC side and the stale port and name on the phone side must all be
        // overwritten by this single exchange.
        phone->name = QStringLiteral("old name");
        phone->lastSeen.reset();
        const auto pcOnPhone = link->phone->pc();
        pcOnPhone->port = 2;
        pcOnPhone->name = QStringLiteral("old PC");

        QVERIFY(QCoro::waitFor(link->pc->hello(phone)));

        // Exactly one hello reached the phone, so the PC did not retry.
        QCOMPARE(link->phone->receivedCount("POST /v1/hello"), 1);
        QCOMPARE(phone->name, QStringLiteral("Pixel"));
        QVERIFY(phone->online());
        QVERIFY(!phone->browse);
        QCOMPARE(pcOnPhone->port, qint64(link->pc->serverPort()));
        QCOMPARE(pcOnPhone->name, link->pc->me->name);
    }

    void helloAnsweredNotPairedForgetsThePeer()
    {
        auto link = startLink();
        // The phone now answers the PC as a stranger. A "Not paired" reply makes the PC drop the
        // peer, rewrite the file as an empty array and emit changed.
        link->phone->controller().peerBook().clear(); // the phone forgot the PC
        const auto phone = link->phoneOnPc();
        QSignalSpy changed(link->pc.get(), &Dorvo::changed);
        QVERIFY(!QCoro::waitFor(link->pc->hello(phone)));
        QVERIFY(link->pc->peers().empty());
        QCOMPARE(link->peersFile(), Json::array());
        QVERIFY(!changed.isEmpty());
    }

    void unansweredHelloKeepsThePeer()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        // Nothing listens on the port, so the hello gets no answer at all. Unlike a refusal, that
        // keeps the peer, merely offline.
        phone->port = closedPort();
        phone->lastSeen.reset();
        QVERIFY(!QCoro::waitFor(link->pc->hello(phone)));
        QCOMPARE(link->pc->peers().size(), std::size_t(1));
        QVERIFY(!phone->online());
    }

    void unpairFromThePc()
    {
        auto link = startLink();
        // QTRY_ waits for the phone to handle the unpair notice that the PC sends it.
        link->pc->removePeer(link->phoneOnPc());
        QVERIFY(link->pc->peers().empty());
        QTRY_VERIFY(!link->phone->pc());
        QCOMPARE(link->phone->receivedCount("POST /v1/unpair"), 1);
    }

    void unpairFromThePhone()
    {
        auto link = startLink();
        // The body's content is ignored, and any object unpairs.
        const auto reply = settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/unpair"), Json{{"any", "thing"}}));
        QVERIFY2(!reply.error, reply.describe().constData());
        QCOMPARE(*reply.value, (Json{{"ok", true}}));
        QVERIFY(link->pc->peers().empty());
        QCOMPARE(link->peersFile(), Json::array());
        QCOMPARE(link->phone->receivedCount("POST /v1/unpair"), 0); // no notice back
        // After unpairing, the same credentials are refused with 401.
        const auto after = refusal(settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/hello"))));
        QVERIFY(after);
        QCOMPARE(after->status(), std::optional(401));
    }

    // An unpaired device is a stranger again: the connections it proved itself on are closed.
    void unpairingClosesThePeersConnections()
    {
        auto link = startLink();
        // authLines fills the {AUTH} slot that jsonRequest left in the head.
        const auto hello = jsonRequest("/v1/hello", "{}").replace("{AUTH}", authLines(*link));
        QByteArray received;
        const auto kept = keptConnection(link->pc->serverPort(), hello, received);
        QCOMPARE(repliesIn(received).value(0).status, 200);
        QCOMPARE(kept->state(), QAbstractSocket::ConnectedState);
        // Removing the peer must also close this already-authenticated connection, which is still
        // open.
        link->pc->removePeer(link->phoneOnPc(), false);
        QTRY_COMPARE(kept->state(), QAbstractSocket::UnconnectedState);
    }

    // A paired phone holding every slot still leaves room: only a few of its connections are kept
    // from being pushed out.
    void onePeerCannotHoldEverySlot()
    {
        auto link = startLink();
        // Under these limits six connections fill the server. The seventh, from another address,
        // pushes out held[2], while held[0] and held[1] stay.
        link->pc->server->connectionLimits() = {6, 6, 6, 2};
        const auto hello = jsonRequest("/v1/hello", "{}").replace("{AUTH}", authLines(*link));
        std::vector<std::unique_ptr<QSslSocket>> held;
        // Each connection authenticates with a hello and stays open after its 200.
        for (int i = 0; i < 6; ++i) {
            QByteArray received;
            held.push_back(keptConnection(link->pc->serverPort(), hello, received));
            QCOMPARE(repliesIn(received).value(0).status, 200);
        }
        QCOMPARE(link->pc->server->connectionCount(), 6);
        QByteArray received;
        const auto stranger = keptConnection(link->pc->serverPort(), "GET /v1/info HTTP/1.1\r\nHost: pc\r\n\r\n",
                                             received, QHostAddress(QStringLiteral("127.0.0.2")));
        QCOMPARE(repliesIn(received).value(0).status, 200);
        QTRY_COMPARE(held[2]->state(), QAbstractSocket::UnconnectedState); // the oldest beyond its share
        QCOMPARE(held[0]->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(held[1]->state(), QAbstractSocket::ConnectedState);
    }

    // Each TLS handshake costs the server a private-key operation: one address gets only so many.
    void handshakesFromOneAddressAreRationed()
    {
        auto link = startLink();
        link->pc->server->listener()->handshakeRate() = {3, 0.001};
        int answered = 0;
        for (int i = 0; i < 6; ++i) {
            QByteArray received;
            const auto connection = keptConnection(link->pc->serverPort(), "GET /v1/info HTTP/1.1\r\nHost: pc\r\n\r\n",
                                                   received, QHostAddress(QStringLiteral("127.0.0.2")));
            // A refused handshake yields no reply, so it adds 0.
            answered += repliesIn(received).size();
        }
        QCOMPARE(answered, 3);
        const auto hello = settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/hello"), Json::object()));
        QVERIFY2(!hello.error, hello.describe().constData());
    }

    void anotherCertificateIsRefused()
    {
        auto link = startLink();
        // The phone now pins its own fingerprint, so the PC's certificate fails the check during
        // the TLS handshake.
        link->phone->pc()->fingerprint = link->phone->me().fingerprint; // not the PC's certificate
        const auto outcome = settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/hello")));
        const auto failure = outcome.errorAs<PeerNetworkError>();
        QVERIFY2(failure, outcome.describe().constData());
        QCOMPARE(failure->kind(), PeerNetworkError::Kind::tls);
        // The request never reached the PC, so the peer's name is unchanged.
        QCOMPARE(link->phoneOnPc()->name, QStringLiteral("Pixel"));
    }

    void framing_data()
    {
        QTest::addColumn<QByteArray>("request"); // {AUTH} stands for the two headers
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // the start of the error text; empty: no check
        const QByteArray hello = "POST /v1/hello HTTP/1.1\r\nHost: pc\r\n{AUTH}";
        // The chunk sizes are hex: 4 bytes `{"na`, then 0x0d = 13 bytes `me":"Chunky"}`, then the
        // zero-length end chunk.
        QTest::newRow("chunked body")
            << hello + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"na\r\n0d\r\nme\":\"Chunky\"}\r\n0\r\n\r\n" << 200 << QString();
        QTest::newRow("duplicate content length")
            << hello + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" << 400 << QString();
        // A single 64 KiB header line is refused with 431 before the body is looked at.
        QTest::newRow("oversized header")
            << hello + "X-Padding: " + QByteArray(64 * 1024, 'p') + "\r\nContent-Length: 2\r\n\r\n{}" << 431 << QString();
        QTest::newRow("array body") << hello + "Content-Length: 2\r\n\r\n[]" << 400 << QStringLiteral("Bad request");
        // The error text starts with the JSON parser's own exception message.
        QTest::newRow("broken json") << hello + "Content-Length: 1\r\n\r\n{" << 400 << QStringLiteral("[json.exception.parse_error");
        QTest::newRow("mistyped member") << hello + "Content-Length: 12\r\n\r\n{\"port\":\"1\"}" << 500 << QStringLiteral("missing or invalid \"port\"");
        // Only the head and one byte are sent, so the 413 comes from the declared length alone.
        QTest::newRow("json body too large")
            << hello + "Content-Length: 17000000\r\n\r\n{" << 413 << QStringLiteral("Request body too large");
        QTest::newRow("put hello") << QByteArray("PUT /v1/hello HTTP/1.1\r\nHost: pc\r\n{AUTH}Content-Length: 2\r\n\r\n{}")
                                   << 404 << QStringLiteral("Not found");
        QTest::newRow("offer without its id")
            << QByteArray("POST /v1/offer HTTP/1.1\r\nHost: pc\r\n{AUTH}Content-Length: 2\r\n\r\n{}") << 500
            << QStringLiteral("missing or invalid \"transferId\"");
        const auto tooDeep = QStringLiteral("That request is nested more than 64 levels deep");
        // This request carries no credentials, so the depth limit also applies to the open pairing
        // route.
        QTest::newRow("pair token nested 60,000 deep")
            << jsonRequest("/v1/pair", nestedMember("token", 60000), false) << 400 << tooDeep;
        QTest::newRow("offer nested 60,000 deep") << jsonRequest("/v1/offer", nestedMember("files", 60000)) << 400 << tooDeep;
        // A body made only of '[' is refused for depth, not for size, since 1 MiB is within the
        // stranger's cap.
        QTest::newRow("pair body of 1 MiB of [") << jsonRequest("/v1/pair", QByteArray(1024 * 1024, '['), false) << 400 << tooDeep;
        QTest::newRow("nested 64 deep is read") << jsonRequest("/v1/hello", nestedMember("x", 63)) << 200 << QString();
        QTest::newRow("nested 65 deep") << jsonRequest("/v1/hello", nestedMember("x", 64)) << 400 << tooDeep;
        // Brackets inside a string value do not count towards the depth.
        QTest::newRow("deep brackets inside a text")
            << jsonRequest("/v1/hello", "{\"x\":\"" + QByteArray(1000, '[') + "\"}") << 200 << QString();
        // A stranger's body is refused with 401 before it is parsed.
        QTest::newRow("unauthenticated with a body")
            << QByteArray("POST /v1/hello HTTP/1.1\r\nHost: pc\r\nContent-Length: 5\r\n\r\nabcde") << 401 << QStringLiteral("Not paired");
    }
    void framing()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, error);
        const auto pc = _shared->phone->pc();
        request.replace("{AUTH}", "x-dorvo-id: " + _shared->phone->me().id.toUtf8() + "\r\nx-dorvo-key: " + pc->secret.toUtf8() + "\r\n");
        const auto replies = repliesIn(rawExchange(_shared->pc->serverPort(), request));
        // Each request must get exactly one reply, with a JSON content type even on errors.
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].status, status);
        QCOMPARE(replies[0].contentType, QByteArray("application/json; charset=utf-8"));
        const auto body = Json::parse(replies[0].body.toStdString());
        // An empty prefix matches any text, so rows with no error text check only the status.
        if (status >= 400)
            QVERIFY(QString::fromStdString(body["error"]).startsWith(error));
    }

    // Paired callers may send JSON bodies of up to 16 MiB (offers of many files); anyone else 1 MiB.
    void jsonSizeCaps_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<int>("status");
        constexpr qsizetype mib = 1024 * 1024;
        // This body fits the 1 MiB cap, so it is refused for its token (403). One byte more gets
        // 413.
        QTest::newRow("pair, 1 MiB") << QByteArray("/v1/pair") << false << mib << 403;
        QTest::newRow("pair, 1 MiB + 1") << QByteArray("/v1/pair") << false << mib + 1 << 413;
        // Paired callers are still under their 16 MiB cap here, so hello accepts the body.
        QTest::newRow("hello, 1 MiB + 1") << QByteArray("/v1/hello") << true << mib + 1 << 200;
        QTest::newRow("hello, 16 MiB") << QByteArray("/v1/hello") << true << 16 * mib << 200;
        QTest::newRow("hello, 16 MiB + 1") << QByteArray("/v1/hello") << true << 16 * mib + 1 << 413;
        // A wrong key at 1 MiB + 1 gets 401, not 413: the credentials are judged before the size.
        QTest::newRow("hello with wrong key, 1 MiB + 1") << QByteArray("/v1/hello") << false << mib + 1 << 401;
    }
    void jsonSizeCaps()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, authenticated);
        QFETCH(qsizetype, size);
        QFETCH(int, status);
        const auto pc = _shared->phone->pc();
        // Unauthenticated rows send the phone's real id with the key "wrong".
        const auto key = authenticated ? pc->secret.toUtf8() : QByteArray("wrong");
        const auto request = "POST " + path + " HTTP/1.1\r\nHost: pc\r\nx-dorvo-id: " + _shared->phone->me().id.toUtf8()
                             + "\r\nx-dorvo-key: " + key + "\r\nContent-Length: " + QByteArray::number(size)
                             + "\r\n\r\n" + paddedJson(size);
        const auto replies = repliesIn(rawExchange(_shared->pc->serverPort(), request));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].status, status);
    }

    // Refusals that leave the request body unread reach a sender that is still sending it.
    void refusalWithTheBodyUnreadArrives_data()
    {
        QTest::addColumn<QByteArray>("head"); // {AUTH} stands for the two headers
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<int>("status");
        constexpr qint64 mib = 1024 * 1024;
        // The transfer "none" does not exist, so the refusal comes before any of the 8 MiB is
        // stored.
        QTest::newRow("data for an unknown transfer")
            << QByteArray("PUT /v1/data?t=none&f=none&o=0 HTTP/1.1\r\nHost: pc\r\n{AUTH}"
                          "Content-Type: application/octet-stream\r\nContent-Length: 8388608\r\n\r\n")
            << 8 * mib << 404;
        QTest::newRow("json body over the cap")
            << QByteArray("POST /v1/pair HTTP/1.1\r\nHost: pc\r\nContent-Length: 8388608\r\n\r\n") << 8 * mib << 413;
        // A stranger is refused on its header: its body is neither asked for nor read to the end.
        QTest::newRow("unpaired body of 1 GiB, 4 MiB of it sent")
            << QByteArray("POST /v1/hello HTTP/1.1\r\nHost: pc\r\nContent-Length: 1073741824\r\n\r\n") << 4 * mib << 401;
        // With Expect: 100-continue and no body bytes sent, the 401 must arrive without the server
        // waiting for a body.
        QTest::newRow("unpaired asking to continue")
            << QByteArray("PUT /v1/data?t=a&f=b&o=0 HTTP/1.1\r\nHost: pc\r\nExpect: 100-continue\r\n"
                          "Content-Length: 1073741824\r\n\r\n")
            << qint64(0) << 401;
        QTest::newRow("header block of 64 KiB")
            << "POST /v1/hello HTTP/1.1\r\nHost: pc\r\nX-Padding: " + QByteArray(64 * 1024, 'p')
                   + "\r\nContent-Length: 8388608\r\n\r\n"
            << 8 * mib << 431;
    }
    void refusalWithTheBodyUnreadArrives()
    {
        QFETCH(QByteArray, head);
        QFETCH(qint64, bodyBytes);
        QFETCH(int, status);
        const auto pc = _shared->phone->pc();
        head.replace("{AUTH}", "x-dorvo-id: " + _shared->phone->me().id.toUtf8() + "\r\nx-dorvo-key: " + pc->secret.toUtf8() + "\r\n");
        const auto replies = repliesIn(sendWhileReading(_shared->pc->serverPort(), head, bodyBytes));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].status, status);
        // The unread rest of the body cannot be skipped, so the refusal closes the connection.
        QCOMPARE(replies[0].connection, QByteArray("close"));
    }

    // What a port scan does: connections that close before their TLS handshake ends, that send
    // something else, or that stall half way. None of them may keep the server from answering.
    void portScanLeavesTheServerReachable()
    {
        auto link = startLink();
        const auto port = quint16(link->pc->serverPort());
        // The stalled hello leaves the server waiting for the rest of a TLS record that never
        // comes.
        const auto stalledHello = QByteArray::fromHex("16030102000100"); // announces 512 bytes, sends 2
        // All 240 sockets are held until the end, so the stalled and plaintext ones stay open
        // while the phone's hello is made.
        std::vector<std::unique_ptr<QTcpSocket>> scans;
        for (int batch = 0; batch < 4; ++batch) {
            std::vector<QTcpSocket*> fresh;
            for (int i = 0; i < 60; ++i) {
                auto& socket = scans.emplace_back(std::make_unique<QTcpSocket>());
                socket->connectToHost(QHostAddress::LocalHost, port);
                fresh.push_back(socket.get());
            }
            // Writing waits until no socket is still connecting, so each one is either connected
            // or failed first.
            QVERIFY(QTest::qWaitFor([&] {
                return std::none_of(fresh.begin(), fresh.end(), [](QTcpSocket* socket) {
                    return socket->state() == QAbstractSocket::ConnectingState
                           || socket->state() == QAbstractSocket::HostLookupState;
                });
            }, 10000));
            // One in three sockets aborts, one sends plain HTTP to the TLS port, and one stalls
            // mid-handshake.
            for (std::size_t i = 0; i < fresh.size(); ++i) {
                if (i % 3 == 0)
                    fresh[i]->abort();
                else
                    fresh[i]->write(i % 3 == 1 ? QByteArray("GET /v1/info HTTP/1.1\r\nHost: pc\r\n\r\n") : stalledHello);
            }
            QTest::qWait(50);
        }
        const auto hello = settle(link->phone->call(QStringLiteral("POST"), QStringLiteral("/v1/hello"), Json::object()));
        QVERIFY2(!hello.error, hello.describe().constData());
    }

    void chunkedHelloUpdatesTheName()
    {
        auto link = startLink();
        // This sends the same chunked body as the framing case, but with no Host header.
        const auto request = "POST /v1/hello HTTP/1.1\r\nx-dorvo-id: " + link->phone->me().id.toUtf8() + "\r\nx-dorvo-key: "
                             + link->phone->pc()->secret.toUtf8()
                             + "\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"na\r\n0d\r\nme\":\"Chunky\"}\r\n0\r\n\r\n";
        const auto replies = repliesIn(rawExchange(link->pc->serverPort(), request));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].status, 200);
        const auto body = Json::parse(replies[0].body.toStdString());
        // The hello reply carries exactly the PC's port, its name and browse = false.
        QCOMPARE(body, (Json{{"port", link->pc->serverPort()}, {"name", link->pc->me->name.toStdString()}, {"browse", false}}));
        QCOMPARE(link->phoneOnPc()->name, QStringLiteral("Chunky"));
    }

    void presenceDatagrams()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        phone->lastSeen.reset(); // offline, so a valid announcement greets it
        QTcpServer sentinel; // where every wrong datagram points
        QVERIFY(sentinel.listen(QHostAddress::LocalHost, 0));
        const auto datagram = [](Json value) { return QByteArray::fromStdString(value.dump()); };
        const auto phoneId = link->phone->me().id.toStdString();
        const auto wrongPort = sentinel.serverPort();
        // The wrong datagrams are: version 2, the port as a string, the PC's own id, an unknown
        // id, an array instead of an object, and non-JSON bytes. Each one names the sentinel's
        // port.
        const QList<QByteArray> wrong = {
            datagram({{"dorvo", 2}, {"id", phoneId}, {"port", wrongPort}}),
            datagram({{"dorvo", 1}, {"id", phoneId}, {"port", std::to_string(wrongPort)}}),
            datagram({{"dorvo", 1}, {"id", link->pc->me->id.toStdString()}, {"port", wrongPort}}),
            datagram({{"dorvo", 1}, {"id", "stranger"}, {"port", wrongPort}}),
            datagram(Json::array({Json{{"dorvo", 1}, {"id", phoneId}, {"port", wrongPort}}})),
            QByteArray("\xff\xfe garbage"),
        };
        const auto valid = datagram({{"dorvo", 1}, {"id", phoneId}, {"port", link->phone->port()}});

        QUdpSocket sender;
        // Every datagram goes to the port the discovery socket is bound to.
        const auto target = link->pc->discovery->boundPort();
        for (const auto& bytes : wrong)
            sender.writeDatagram(bytes, QHostAddress::LocalHost, target);
        sender.writeDatagram(valid, QHostAddress::LocalHost, target);

        // The single hello on the phone's port shows that only the valid announcement was acted
        // on.
        QTRY_COMPARE(link->phone->receivedCount("POST /v1/hello"), 1);
        QTRY_VERIFY(phone->online());
        // No connection reached the sentinel, so no wrong datagram was followed.
        QVERIFY(!sentinel.waitForNewConnection(0));
        QCOMPARE(phone->port, qint64(link->phone->port()));
        // The phone received no other request of any kind.
        QCOMPARE(link->phone->received.size(), 1);
    }

    void busyFirstPortMovesOn()
    {
        QTcpServer blocker;
        quint16 first = 0;
        // The search is for a port held by `blocker` whose next port is free. The probe closes at
        // the end of each attempt, freeing that port again.
        for (int attempt = 0; attempt < 20 && !first; ++attempt) {
            QVERIFY(blocker.listen(QHostAddress::AnyIPv4, 0));
            QTcpServer probe; // the next port must be free for this test
            if (probe.listen(QHostAddress::AnyIPv4, blocker.serverPort() + 1))
                first = blocker.serverPort();
            else
                blocker.close();
        }
        QVERIFY(first);
        // With a third argument of 3 the server moves past the busy port to first + 1.
        DorvoServer server(*_shared->pc, first, 3);
        server.start();
        QCOMPARE(server.port(), first + 1);

        // With a third argument of 1 the server stays on the busy port and start() throws.
        DorvoServer none(*_shared->pc, first, 1);
        try {
            none.start();
            QFAIL("started on a busy port");
        } catch (const DorvoException& e) {
            QCOMPARE(e.message(), QStringLiteral("Could not open a port: The bound address is already in use"));
            // A start-up failure carries no HTTP status.
            QCOMPARE(e.status(), std::nullopt);
        }
        // port() still reports the busy first port after the failure.
        QCOMPARE(none.port(), int(first));
    }

    void startUpFailsWhenNoPortIsFree()
    {
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::AnyIPv4, 0));
        QTemporaryDir folder;
        seedIdentity(folder.path());
        auto config = testConfig(folder.path());
        // With firstPort already taken, start() does not throw. The controller instead stays not
        // ready, records the error text and emits changed exactly once.
        config.firstPort = blocker.serverPort();
        Dorvo pc(config);
        QSignalSpy changed(&pc, &Dorvo::changed);
        QCoro::waitFor(pc.start());
        QVERIFY(!pc.ready);
        QVERIFY(pc.error && pc.error->startsWith(QStringLiteral("Could not open a port: ")));
        QCOMPARE(changed.size(), 1);
    }
};

// The sockets, the waits and the QCoro tasks all run on the event loop of the QCoreApplication
// this macro creates.
QTEST_GUILESS_MAIN(PeerLinkTest)
#include "peer_link_test.moc"
