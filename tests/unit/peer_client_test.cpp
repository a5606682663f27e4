/*
 * Exercises PeerClient against local TLS servers that answer as scripted, covering certificate
 * pinning by fingerprint, connection reuse, request shape, reply parsing, error kinds and
 * per-route size limits. Each test builds a ScriptedHttpsServer or a bare listener from one of two
 * self-signed certificates made once in initTestCase, a PeerClient for the same local identity,
 * and a Peer pinned to the _served certificate through peerFor. The client's calls return tasks
 * that settle turns into an outcome holding either a value or an error, read with errorAs. The
 * server records each request it saw and how many connections it accepted, so tests check both
 * what was sent and how links were reused.
 */
#include "core/link/certificate.h"
#include "core/base/dorvo_exception.h"
#include "core/link/identity.h"
#include "core/link/peer_client.h"

#include "../support/scripted_https_server.h"
#include "../support/settle.h"
#include "../support/stalling_body.h"

#include <QBuffer>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>

#include <cstring>
#include <QtTest>

#include <array>
#include <vector>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

// Registering std::optional<int> as a metatype lets QTest::addColumn and QFETCH carry the refusal
// status column of repliesAreRead_data.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// A 200 answer with a JSON body.
ScriptedReply okJson(QByteArray body = R"({"ok":true})")
{
    // The default body is what tests compare the parsed reply against, as Json{{"ok", true}}.
    return {200, std::move(body), "application/json; charset=utf-8"};
}

// A JSON request as the client sends one to a paired device: POST with the pair's key and a JSON
// body. Fails the calling test, which checks QTest::currentTestFailed() after it.
void verifyJsonPost(const SeenRequest& seen, const QByteArray& target, const Json& body)
{
    QCOMPARE(seen.method, QByteArray("POST"));
    QCOMPARE(seen.target, target);
    // The expected key is the secret that peerFor stores on every peer.
    QCOMPARE(seen.header("x-dorvo-key"), QByteArray("s3cret-pair-key"));
    QCOMPARE(seen.header("content-type"), QByteArray("application/json; charset=utf-8"));
    // Comparing parsed JSON rather than raw bytes keeps the check independent of key order and
    // spacing in the serialized body.
    QCOMPARE(Json::parse(seen.body.toStdString()), body);
}

// An upload body of the given bytes, open for reading.
class BytesSource : public QBuffer {
public:
    explicit BytesSource(const QByteArray& bytes = {})
    {
        // The device is opened after its data is set, so reads start at position 0;
        // foreignCertificateGetsNoUpload relies on that position staying 0 to show nothing was
        // read.
        setData(bytes);
        open(QIODevice::ReadOnly);
    }
};

// Zeros without end, as many as are asked for.
class Zeros : public QIODevice {
public:
    Zeros() { open(QIODevice::ReadOnly); }
    // Being sequential, the device reports no size or end of its own, so the only bound on an
    // upload from it is the length passed to upload.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Every read is filled in full and reports maxSize, so the device never returns 0 or
        // signals an end.
        std::memset(data, 0, size_t(maxSize));
        return maxSize;
    }
    // Returning -1 refuses every write; the device exists only to be read.
    qint64 writeData(const char*, qint64) override { return -1; }
};

// A TLS server whose connections finish their handshake and then stop reading, like a device
// that hangs or left the network without closing its connections.
class DeafServer : public QObject {
public:
    explicit DeafServer(const CertificatePems& pems)
    {
        auto config = QSslConfiguration::defaultConfiguration();
        // Presenting the given certificate lets a client pinned to its fingerprint complete the
        // handshake, which is what this server needs before it goes silent.
        config.setLocalCertificate(QSslCertificate(pems.cert.toUtf8(), QSsl::Pem));
        config.setPrivateKey(QSslKey(pems.key.toUtf8(), QSsl::Rsa, QSsl::Pem));
        _server.setSslConfiguration(config);
        connect(&_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // The loop drains every pending socket, since one signal can stand for more than one
            // connection.
            while (auto* socket = qobject_cast<QSslSocket*>(_server.nextPendingConnection()))
                socket->setReadBufferSize(16 * 1024); // and nothing ever reads it
        });
        // Port 0 lets the system pick a free port, which port() then reports to the test.
        _server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return _server.serverPort(); }

private:
    // Sockets taken from the server are created as its children, so they close when the DeafServer
    // is destroyed.
    QSslServer _server;
};
} // namespace

class PeerClientTest : public QObject {
    Q_OBJECT

    CertificatePems _served;
    CertificatePems _other;
    // The local identity, whose id the tests expect in the x-dorvo-id header.
    Identity _me;

    // Builds a paired peer pinned to _served; passing std::nullopt as host models a peer that has
    // no known address.
    Peer peerFor(quint16 port, std::optional<QString> host = QStringLiteral("127.0.0.1")) const
    {
        Peer peer;
        peer.id = QStringLiteral("phone-1");
        peer.name = QStringLiteral("Pixel");
        peer.platform = QStringLiteral("android");
        // The pin is the fingerprint of the served certificate's DER form, so only servers
        // presenting _served pass the handshake.
        peer.fingerprint = fingerprintOf(derFromPem(_served.cert));
        peer.secret = QStringLiteral("s3cret-pair-key");
        peer.host = std::move(host);
        peer.port = port;
        return peer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Made once before any test function runs and shared by all of them.
        _served = makeSelfSignedCertificate();
        _other = makeSelfSignedCertificate();
        _me.id = QStringLiteral("pc-123");
        _me.name = QStringLiteral("Desk");
    }

    void pinnedCertificateIsAcceptedAndConnectionReused()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        const auto peer = peerFor(server.port());

        // The first call carries a JSON body so its headers and body can be checked below.
        const auto first = settle(client.peerRequest(peer, QStringLiteral("POST"), QStringLiteral("/v1/hello"),
                                                     Json{{"port", 53470}, {"name", "Desk"}}));
        QVERIFY2(!first.error, first.describe().constData());
        QCOMPARE(*first.value, (Json{{"ok", true}}));
        // The second call has no body; it only has to succeed on the same client.
        const auto second = settle(client.peerRequest(peer, QStringLiteral("POST"), QStringLiteral("/v1/offer")));
        QVERIFY2(!second.error, second.describe().constData());

        QCOMPARE(server.seen().size(), 2);
        const auto& hello = server.seen()[0];
        verifyJsonPost(hello, "/v1/hello", Json{{"port", 53470}, {"name", "Desk"}});
        // A failing QCOMPARE inside verifyJsonPost returns from the helper only, so this function
        // stops here by itself.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(hello.header("x-dorvo-id"), QByteArray("pc-123"));
        // The declared length must match the bytes the server actually received.
        QCOMPARE(hello.header("content-length"), QByteArray::number(hello.body.size()));
        QCOMPARE(server.seen()[1].method, QByteArray("POST"));
        QCOMPARE(server.seen()[1].header("x-dorvo-key"), QByteArray("s3cret-pair-key"));
        // One accepted connection for two requests shows the client reused its link to the pinned
        // peer.
        QCOMPARE(server.connections(), 1);
    }

    void foreignCertificateIsRefusedAsTls()
    {
        // The server presents _other while the peer is pinned to _served, so the handshake must be
        // refused.
        ScriptedHttpsServer server(_other.cert, _other.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);

        const auto outcome = settle(client.peerRequest(peerFor(server.port()), QStringLiteral("POST"),
                                                       QStringLiteral("/v1/hello"), Json::object()));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::tls);
        // The secret never reached the impostor.
        QVERIFY(server.seen().isEmpty());
    }

    void foreignCertificateGetsNoUpload()
    {
        // Same mismatch as above, on the upload path.
        ScriptedHttpsServer server(_other.cert, _other.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        BytesSource source(QByteArray(1000, 'x'));

        const auto outcome = settle(client.upload(peerFor(server.port()), &source, 1000, {}, {}));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::tls);
        // Zero body bytes at the server and the source still at position 0 show that nothing was
        // read from the source or sent before the certificate was checked.
        QCOMPARE(server.bodyBytesSoFar(), 0);
        QCOMPARE(source.pos(), 0);
    }

    void eachCertificateKeepsItsOwnConnections()
    {
        ScriptedHttpsServer served(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        ScriptedHttpsServer other(_other.cert, _other.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        const auto servedPin = fingerprintOf(derFromPem(_served.cert));
        const auto otherPin = fingerprintOf(derFromPem(_other.cert));
        // Calls request directly with an explicit pin, host, path and port instead of a Peer, so
        // pins and ports can be crossed.
        const auto call = [&](const QString& pin, quint16 port) {
            return settle(client.request(QStringLiteral("GET"), pin, QStringLiteral("127.0.0.1"),
                                         QStringLiteral("/v1/info"), port));
        };

        QVERIFY(!call(servedPin, served.port()).error);
        QVERIFY(!call(otherPin, other.port()).error);
        // A pin never borrows a connection or a decision made for another one.
        const auto crossed = call(servedPin, other.port()).errorAs<PeerNetworkError>();
        QVERIFY(crossed);
        QCOMPARE(crossed->kind(), PeerNetworkError::Kind::tls);
        // The refusal leaves the served pin's own connection usable.
        QVERIFY(!call(servedPin, served.port()).error);
        // Only the otherPin call reached the other server; the crossed call sent it no request.
        QCOMPARE(other.seen().size(), 1);
    }

    void queryValuesArePercentEncoded()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        // Worked example for the target below: "ab12" passes unchanged, while in the second value
        // a space becomes %20, + %2B, & %26, = %3D, / %2F, é its UTF-8 bytes %C3%A9, % %25, # %23
        // and ? %3F; the pairs keep their given order, r before p.
        const Query query{{QStringLiteral("r"), QStringLiteral("ab12")},
                          {QStringLiteral("p"), QStringLiteral("a b+c&d=e/\u00e9%#?")}};

        const auto outcome = settle(client.peerRequest(peerFor(server.port()), QStringLiteral("GET"),
                                                       QStringLiteral("/v1/fs/list"), std::nullopt, std::nullopt,
                                                       query));
        QVERIFY2(!outcome.error, outcome.describe().constData());
        QCOMPARE(server.seen().value(0).target, QByteArray("/v1/fs/list?r=ab12&p=a%20b%2Bc%26d%3De%2F%C3%A9%25%23%3F"));
    }

    void repliesAreRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Filled only on rows that succeed; refusal rows leave it empty.
        QTest::addColumn<QByteArray>("expected");      // the reply object when it succeeds
        QTest::addColumn<QString>("message");          // the refusal's message when it fails
        // The HTTP status the refusal must carry, or none for rows that succeed.
        QTest::addColumn<std::optional<int>>("refusal");

        // Rows with this value expect a successful outcome.
        const std::optional<int> none;
        QTest::newRow("404 without body") << 404 << QByteArray() << QByteArray() << QStringLiteral("HTTP 404")
                                          << std::optional<int>(404);
        // A 200 whose body is not a JSON object comes back as an object with the raw text under
        // "error", as this row and the array row show.
        QTest::newRow("200 not JSON") << 200 << QByteArray("not json") << QByteArray(R"({"error":"not json"})")
                                      << QString() << none;
        QTest::newRow("200 JSON array") << 200 << QByteArray("[1,2]") << QByteArray(R"({"error":"[1,2]"})")
                                        << QString() << none;
        QTest::newRow("409 offset") << 409 << QByteArray(R"({"error":"offset","offset":1024})") << QByteArray()
                                    << QStringLiteral("offset") << std::optional<int>(409);
        // An empty 200 body reads as an empty object.
        QTest::newRow("empty 200") << 200 << QByteArray() << QByteArray("{}") << QString() << none;
        QTest::newRow("200 object") << 200 << QByteArray(R"({"offsets":{"0":5}})")
                                    << QByteArray(R"({"offsets":{"0":5}})") << QString() << none;
        QTest::newRow("401 not paired") << 401 << QByteArray(R"({"error":"Not paired"})") << QByteArray()
                                        << QStringLiteral("Not paired") << std::optional<int>(401);
        // With a null "error" the message falls back to "HTTP" and the status, as for the bodiless
        // 404.
        QTest::newRow("500 error null") << 500 << QByteArray(R"({"error":null})") << QByteArray()
                                        << QStringLiteral("HTTP 500") << std::optional<int>(500);
        // A non-text "error" value becomes its JSON text, here 7 giving "7".
        QTest::newRow("422 error not text") << 422 << QByteArray(R"({"error":7})") << QByteArray()
                                            << QStringLiteral("7") << std::optional<int>(422);
        // A body that is not JSON becomes the message as it stands.
        QTest::newRow("400 plain text") << 400 << QByteArray("Bad things") << QByteArray()
                                        << QStringLiteral("Bad things") << std::optional<int>(400);
        // 60,000 opening and 60,000 closing brackets inside an "error" field; the row expects the
        // whole raw body as the message, as for the plain-text row, rather than any nested value.
        const auto deep = "{\"error\":" + QByteArray(60000, '[') + QByteArray(60000, ']') + "}";
        QTest::newRow("400 error nested 60,000 deep") << 400 << deep << QByteArray() << QString::fromLatin1(deep)
                                                      << std::optional<int>(400);
    }

    void repliesAreRead()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(QString, message);
        QFETCH(std::optional<int>, refusal);

        // The lambda captures the fetched columns by reference; they outlive the server within
        // this function.
        ScriptedHttpsServer server(_served.cert, _served.key, [&](const SeenRequest&) {
            // A content type is sent only with a body, so the empty rows reply without one.
            return ScriptedReply{status, body, body.isEmpty() ? QByteArray() : QByteArray("application/json")};
        });
        PeerClient client(_me);
        const auto outcome = settle(client.peerRequest(peerFor(server.port()), QStringLiteral("POST"),
                                                       QStringLiteral("/v1/offer"), Json::object()));
        // Refusal rows must fail with a DorvoException carrying the row's message and status; the
        // others must succeed with the parsed expected object.
        if (refusal) {
            const auto error = outcome.errorAs<DorvoException>();
            QVERIFY(error);
            QCOMPARE(error->message(), message);
            QCOMPARE(error->status(), refusal);
        } else {
            QVERIFY2(!outcome.error, outcome.describe().constData());
            QCOMPARE(*outcome.value, Json::parse(expected.toStdString()));
        }
    }

    void explicitHostIsUsedWhenNoneIsStored()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        // The peer has no stored host, and the host passed after the body is the one the request
        // goes to.
        const auto outcome = settle(client.peerRequest(peerFor(server.port(), std::nullopt), QStringLiteral("POST"),
                                                       QStringLiteral("/v1/hello"), Json::object(),
                                                       QStringLiteral("127.0.0.1")));
        QVERIFY2(!outcome.error, outcome.describe().constData());
        QCOMPARE(server.seen().size(), 1);
    }

    void peerWithoutHostFailsAtOnce()
    {
        PeerClient client(_me);
        // Port 1 is never contacted: with no host each call must fail before any connection.
        const auto peer = peerFor(1, std::nullopt);
        // An empty, open source lets the upload be called with a length of 0.
        QBuffer body;
        body.open(QIODevice::ReadOnly);

        const auto request = settle(client.peerRequest(peer, QStringLiteral("POST"), QStringLiteral("/v1/hello")));
        const auto upload = settle(client.upload(peer, &body, 0, {}, {}));
        const auto bytes = settle(client.peerBytes(peer, QStringLiteral("/v1/fs/thumb")));

        // The plain request says the peer has not been seen yet, while upload and peerBytes both
        // say it is offline; each message starts with the peer's name and carries no status, since
        // no HTTP exchange took place.
        for (const auto& [error, text] :
             {std::pair{request.errorAs<DorvoException>(), QStringLiteral("Pixel has not been seen on this network yet")},
              std::pair{upload.errorAs<DorvoException>(), QStringLiteral("Pixel is offline")},
              std::pair{bytes.errorAs<DorvoException>(), QStringLiteral("Pixel is offline")}}) {
            QVERIFY(error);
            QCOMPARE(error->message(), text);
            QCOMPARE(error->status(), std::nullopt);
        }
    }

    void silentPeerTimesOut()
    {
        // Returning std::nullopt makes the server take the request and never answer.
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return std::nullopt; });
        PeerClient client(_me);
        // The trailing 300 ms is this request's own limit, and running past it gives the timeout
        // kind.
        const auto outcome = settle(client.peerRequest(peerFor(server.port()), QStringLiteral("POST"),
                                                       QStringLiteral("/v1/hello"), Json::object(), std::nullopt,
                                                       {}, 300ms));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::timeout);
    }

    void connectionThatNeverOpensIsANetworkError()
    {
        // Takes the TCP connection but never answers the TLS handshake.
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        // The 200 ms given to the client, far below the 60 s request limit, is what ends this
        // call: the error is of kind network with the text "Connection timed out", not of kind
        // timeout.
        PeerClient client(_me, 200ms);
        const auto outcome = settle(client.peerRequest(peerFor(mute.serverPort()), QStringLiteral("POST"),
                                                       QStringLiteral("/v1/hello"), Json::object(), std::nullopt,
                                                       {}, 60s));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::network);
        QCOMPARE(QString::fromUtf8(error->what()), QStringLiteral("Connection timed out"));
    }

    void refusedConnectionIsANetworkError()
    {
        // Listening and then closing yields a local port that nothing is listening on, so
        // connecting to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const auto port = closed.serverPort();
        closed.close();
        PeerClient client(_me);
        const auto outcome = settle(client.peerRequest(peerFor(port), QStringLiteral("GET"), QStringLiteral("/v1/x")));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::network);
    }

    void uploadSendsExactlyTheGivenBytes()
    {
        ScriptedHttpsServer server(_served.cert, _served.key,
                                   [](const SeenRequest& seen) {
                                       // The reply echoes the body length the server received, so
                                       // the outcome shows how many bytes arrived.
                                       return okJson(R"({"bytes":)" + QByteArray::number(seen.body.size()) + "}");
                                   });
        PeerClient client(_me);
        QByteArray content(300 * 1024, '\0');
        // A varying byte pattern rather than a single repeated value, so loss or reordering
        // changes the body compared below.
        for (qsizetype i = 0; i < content.size(); ++i)
            content[i] = char((i * 7919) % 251);
        // The source holds more than the length: only `length` bytes may go out.
        BytesSource source(content + QByteArray("TRAILING"));
        bool handed = false;

        // The callback receives the abort handle; handed records that it was called even though
        // this upload is never aborted.
        const auto outcome = settle(client.upload(peerFor(server.port()), &source, content.size(),
                                                  [&](AbortUpload) { handed = true; },
                                                  {{QStringLiteral("t"), QStringLiteral("T1")},
                                                   {QStringLiteral("f"), QStringLiteral("0")},
                                                   {QStringLiteral("o"), QStringLiteral("0")}}));
        QVERIFY2(!outcome.error, outcome.describe().constData());
        QVERIFY(handed);
        QCOMPARE(*outcome.value, (Json{{"bytes", content.size()}}));
        const auto& seen = server.seen().value(0);
        QCOMPARE(seen.method, QByteArray("PUT"));
        // The query pairs appear in the order given: t, f, o.
        QCOMPARE(seen.target, QByteArray("/v1/data?t=T1&f=0&o=0"));
        QCOMPARE(seen.header("content-type"), QByteArray("application/octet-stream"));
        // Content-length is the given length, not the size of the source, which is 8 bytes longer.
        QCOMPARE(seen.header("content-length"), QByteArray::number(content.size()));
        QCOMPARE(seen.header("x-dorvo-id"), QByteArray("pc-123"));
        QVERIFY(seen.body == content);
    }

    void uploadsShareOneConnection()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest& seen) {
            // Only the second upload is answered with 409; the third must still succeed.
            return seen.body == "second" ? ScriptedReply{409, R"({"error":"offset"})"} : okJson();
        });
        PeerClient client(_me);
        const auto peer = peerFor(server.port());
        for (const char* text : {"first", "second", "third"}) {
            BytesSource source(text);
            const auto outcome = settle(client.upload(peer, &source, source.size(), {}, {}));
            // An outcome has an error only for the second upload.
            QCOMPARE(outcome.error != nullptr, QByteArray(text) == "second");
        }
        QCOMPARE(server.seen().size(), 3);
        QCOMPARE(server.seen()[2].body, QByteArray("third"));
        // All three uploads, including the refused one, used one connection, so a 409 answer does
        // not drop the link.
        QCOMPARE(server.connections(), 1);
    }

    // Each file's confirm goes on the connection its upload left open, and gets the same answer
    // rules as every other request.
    void aConfirmFollowsItsUploadOnItsConnection()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest& seen) {
            // A body naming the bad checksum is answered with 422 and a message in its "error"
            // field.
            return seen.body.contains("bad") ? ScriptedReply{422, R"({"error":"Checksum mismatch"})"} : okJson();
        });
        PeerClient client(_me);
        const auto peer = peerFor(server.port());
        for (const char* sha : {"good", "bad"}) {
            BytesSource source("data");
            // Each upload finishes before its confirm is sent on the same client.
            const auto uploaded = settle(client.upload(peer, &source, source.size(), {}, {}));
            QVERIFY2(!uploaded.error, uploaded.describe().constData());
            const auto confirmed = settle(client.peerRequest(peer, QStringLiteral("POST"), QStringLiteral("/v1/done"),
                                                             Json{{"sha256", sha}}));
            // The refusal's message and status come from the 422 answer, the same way as for any
            // other request.
            if (QByteArray(sha) == "bad") {
                const auto refusal = confirmed.errorAs<DorvoException>();
                QVERIFY(refusal);
                QCOMPARE(refusal->message(), QStringLiteral("Checksum mismatch"));
                QCOMPARE(refusal->status(), std::optional(422));
            } else {
                QVERIFY2(!confirmed.error, confirmed.describe().constData());
            }
        }
        // Four requests in order: upload, confirm, upload, confirm, so index 1 is the first
        // confirm.
        QCOMPARE(server.seen().size(), 4);
        verifyJsonPost(server.seen()[1], "/v1/done", Json{{"sha256", "good"}});
        if (QTest::currentTestFailed())
            return;
        // Uploads and confirms alike went over the single connection.
        QCOMPARE(server.connections(), 1);
    }

    // A device that declares a body of a terabyte gets refused before anything is set aside for
    // it, on the upload and on the confirm that follows it.
    void aReplyDeclaringAHugeBodyIsRefused()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) {
            // The reply is raw HTTP text declaring a Content-Length of 1,000,000,000,000 bytes
            // while only "{}" follows.
            return ScriptedReply{200, {}, {}, "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\n{}", true};
        });
        PeerClient client(_me);
        const auto peer = peerFor(server.port());
        BytesSource source("data");
        // The upload and then the confirm on the same client must both fail as ReplyTooLarge.
        QVERIFY(settle(client.upload(peer, &source, source.size(), {}, {})).errorAs<ReplyTooLarge>());
        QVERIFY(settle(client.peerRequest(peer, QStringLiteral("POST"), QStringLiteral("/v1/done"), Json::object()))
                    .errorAs<ReplyTooLarge>());
    }

    void uploadOfNothingSendsAnEmptyBody()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        BytesSource source;
        const auto outcome = settle(client.upload(peerFor(server.port()), &source, 0, {}, {}));
        QVERIFY2(!outcome.error, outcome.describe().constData());
        // A zero length still sends an explicit content-length of "0", and the request succeeds.
        QCOMPARE(server.seen().value(0).header("content-length"), QByteArray("0"));
    }

    void uploadWithShortSourceFails()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        BytesSource source(QByteArray(1000, 'x'));
        // The source holds 1000 bytes but the upload promises 5000, so it runs dry partway.
        const auto outcome = settle(client.upload(peerFor(server.port()), &source, 5000, {}, {}));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::network);
        // The request never completed, so the server recorded none.
        QVERIFY(server.seen().isEmpty());
    }

    void uploadAbortStopsIt()
    {
        ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest&) { return okJson(); });
        PeerClient client(_me);
        // The body hands out 4096 bytes and then stalls, while the upload promises 1 << 20, that
        // is 1,048,576 bytes, so it cannot finish by itself.
        StallingBody source(QByteArray(4096, 'y'));
        AbortUpload abort;
        auto task = client.upload(peerFor(server.port()), &source, 1 << 20, [&](AbortUpload a) { abort = a; }, {});
        // The abort handle is already set once upload returns, so the callback runs before the
        // task is awaited.
        QVERIFY(abort);
        // Polls, running the event loop, until the server has received every byte the body gave
        // out.
        QTRY_COMPARE(server.bodyBytesSoFar(), 4096);

        abort();
        const auto outcome = settle(std::move(task));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), PeerNetworkError::Kind::network);
        // Aborting closes the connection; the server sees it drop and records no finished request.
        QTRY_VERIFY(server.sawDisconnect());
        QVERIFY(server.seen().isEmpty());
        // Calling abort again after the upload ended must not fail or crash.
        abort(); // harmless once ended
    }

    void controlRequestsDoNotWaitBehindBulkOnes_data()
    {
        QTest::addColumn<QString>("path");
        // One row for each control path; each must get through while the bulk requests are held.
        for (const char* path : {"/v1/hello", "/v1/pair", "/v1/unpair", "/v1/offer", "/v1/done", "/v1/cancel"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }

    // Six bulk requests (as many as one pool runs at once) are held unanswered; a control
    // request still gets through well within its limit.
    void controlRequestsDoNotWaitBehindBulkOnes()
    {
        QFETCH(QString, path);
        PeerClient client(_me);
        // Each held bulk request writes its outcome into one slot; holding keeps the tasks alive
        // until they end.
        std::array<Outcome<QByteArray>, 6> held;
        std::vector<QCoro::Task<>> holding;
        {
            ScriptedHttpsServer server(_served.cert, _served.key, [](const SeenRequest& seen) {
                // Requests under /v1/fs/ are taken and never answered, and every other request
                // gets an ok reply.
                return seen.target.startsWith("/v1/fs/") ? std::nullopt : std::optional(okJson());
            });
            const auto peer = peerFor(server.port());
            const auto bulkPaths = {"/v1/fs/thumb", "/v1/fs/raw", "/v1/fs/list"};
            for (std::size_t i = 0; i < held.size(); ++i) {
                // Paths cycle by i % 3: thumb, raw, list, thumb, raw, list.
                const auto bulk = QString::fromLatin1(std::data(bulkPaths)[i % bulkPaths.size()]);
                holding.push_back(dorvo::testing::detail::capture(client.peerBytes(peer, bulk), held[i]));
            }
            // Waits until all six bulk requests have reached the server, so they are all in flight
            // before the control request starts.
            QTRY_COMPARE(server.seen().size(), int(held.size()));

            // The control request gets 2000 ms; if it had to wait behind the six held ones it
            // would run out of time.
            const auto control = settle(client.peerRequest(peer, QStringLiteral("POST"), path, Json::object(),
                                                           std::nullopt, {}, 2000ms));
            QVERIFY2(!control.error, control.describe().constData());
            // The last request the server saw is the control one.
            QCOMPARE(server.seen().last().target, path.toLatin1());
        }
        // The server is gone: the held requests fail as dropped connections.
        for (auto& task : holding)
            QCoro::waitFor(std::move(task));
        for (const auto& outcome : held)
            QVERIFY(outcome.errorAs<PeerNetworkError>());
    }

    void uploadThatStopsMovingFailsAsANetworkError()
    {
        DeafServer server(_served);
        PeerClient client(_me);
        // With a 300 ms stall limit, an upload whose bytes stop moving for that long fails.
        client.uploadStallLimit = 300ms;
        Zeros body;
        AbortUpload abort;
        // 1 << 32 bytes, that is 4,294,967,296, from an endless source, sent to a server that
        // stops reading once its 16 KiB buffer is full.
        auto task = client.upload(peerFor(server.port()), &body, qint64(1) << 32, [&](AbortUpload a) { abort = a; }, {});
        // Bounded: without a stall limit the upload would wait for ever.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, this, [&] { abort(); });
        // After 20 s the guard aborts the upload so the test ends even if the stall limit never
        // fires.
        guard.start(20s);
        const auto outcome = settle(std::move(task));
        const auto error = outcome.errorAs<PeerNetworkError>();
        QVERIFY2(error, outcome.describe().constData());
        QCOMPARE(error->kind(), PeerNetworkError::Kind::network);
        // The message must begin "No bytes moved", which ties this network error to the stall
        // limit.
        QVERIFY2(QString::fromUtf8(error->what()).startsWith(QStringLiteral("No bytes moved")), error->what());
    }

    // A peer's answer is bounded by its route, whether its length is declared or it just goes on.
    void oversizedRepliesAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("refused");
        // 1,048,576 bytes, so 64 MiB is 67,108,864.
        constexpr qint64 mib = 1024 * 1024;
        // Each route is tried with its length declared and with a body that only ends when the
        // connection closes.
        for (const bool declared : {true, false}) {
            const auto how = declared ? "declared" : "until closed";
            // Each route is tried at its limit, which must pass, and one byte over, which must be
            // refused: 64 MiB for listings, 2 MiB for thumbnails and 1 MiB for copy and confirm
            // answers.
            QTest::addRow("listing of 64 MiB, %s", how) << QStringLiteral("/v1/fs/list") << 64 * mib << declared << false;
            QTest::addRow("listing of 64 MiB + 1, %s", how) << QStringLiteral("/v1/fs/list") << 64 * mib + 1 << declared << true;
            QTest::addRow("thumbnail of 2 MiB, %s", how) << QStringLiteral("/v1/fs/thumb") << 2 * mib << declared << false;
            QTest::addRow("thumbnail of 2 MiB + 1, %s", how) << QStringLiteral("/v1/fs/thumb") << 2 * mib + 1 << declared << true;
            QTest::addRow("copy answer of 1 MiB, %s", how) << QStringLiteral("/v1/fs/copy") << mib << declared << false;
            QTest::addRow("copy answer of 1 MiB + 1, %s", how) << QStringLiteral("/v1/fs/copy") << mib + 1 << declared << true;
            QTest::addRow("confirm answer of 1 MiB, %s", how) << QStringLiteral("/v1/done") << mib << declared << false;
            QTest::addRow("confirm answer of 1 MiB + 1, %s", how) << QStringLiteral("/v1/done") << mib + 1 << declared << true;
        }
    }
    void oversizedRepliesAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(bool, refused);
        ScriptedHttpsServer server(_served.cert, _served.key, [&](const SeenRequest&) {
            // A body of spaces of the row's exact size.
            const QByteArray body(size, ' ');
            if (declared)
                return ScriptedReply{200, body, "application/json; charset=utf-8"};
            // With no Content-Length and Connection: close, the body's end is known only when the
            // server closes the connection.
            return ScriptedReply{200, {}, {}, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body, true};
        });
        PeerClient client(_me);
        const auto peer = peerFor(server.port());
        std::optional<ReplyTooLarge> tooLarge;
        // -1 cannot equal any row size, so a missing value fails the comparison below.
        QByteArray::size_type received = -1;
        // Copy and confirm go through peerRequest and come back as JSON; the other routes come
        // back as raw bytes through peerBytes.
        if (path == QLatin1String("/v1/fs/copy") || path == QLatin1String("/v1/done")) {
            const auto outcome = settle(client.peerRequest(peer, QStringLiteral("POST"), path, Json::object()));
            tooLarge = outcome.errorAs<ReplyTooLarge>();
            if (outcome.value)
                received = QByteArray::size_type(outcome.value->value("error", std::string()).size());
        } else {
            const auto outcome = settle(client.peerBytes(peer, path));
            tooLarge = outcome.errorAs<ReplyTooLarge>();
            if (outcome.value)
                received = outcome.value->size();
        }
        QCOMPARE(bool(tooLarge), refused);
        if (refused) {
            // The message names the route's limit in whole MiB, for example 64 for /v1/fs/list,
            // taken from replyLimitOf.
            QCOMPARE(tooLarge->message(), QStringLiteral("The phone's answer was too large (over %1 MiB)")
                                              .arg(PeerClient::replyLimitOf(path) / (1024 * 1024)));
        } else {
            QCOMPARE(received, size);
        }
    }

    void peerBytesReturnsTheBody()
    {
        // The length 18 is given so the embedded zero bytes are kept rather than ending the string
        // at the first one.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0binary", 18);
        ScriptedHttpsServer server(_served.cert, _served.key, [&](const SeenRequest& seen) {
            // A target containing "missing" is answered with 404 and a JSON error; every other
            // target gets the binary body.
            if (seen.target.contains("missing"))
                return ScriptedReply{404, R"({"error":"That file is gone"})", "application/json"};
            return ScriptedReply{200, png, "image/png"};
        });
        PeerClient client(_me);

        const auto found = settle(client.peerBytes(peerFor(server.port()), QStringLiteral("/v1/fs/thumb"),
                                                   {{QStringLiteral("p"), QStringLiteral("a.jpg")}}));
        QVERIFY2(!found.error, found.describe().constData());
        // peerBytes returns the body byte for byte, zero bytes included.
        QCOMPARE(*found.value, png);
        QCOMPARE(server.seen().value(0).header("x-dorvo-key"), QByteArray("s3cret-pair-key"));

        const auto missing = settle(client.peerBytes(peerFor(server.port()), QStringLiteral("/v1/fs/thumb"),
                                                     {{QStringLiteral("p"), QStringLiteral("missing.jpg")}}));
        const auto error = missing.errorAs<DorvoException>();
        QVERIFY(error);
        // A refusal on the bytes path takes its message from the JSON "error" field and its status
        // from the answer, as requests do.
        QCOMPARE(error->message(), QStringLiteral("That file is gone"));
        QCOMPARE(error->status(), std::optional<int>(404));
    }
};

// No GUI is needed, only the event loop for sockets and timers; the moc include that follows is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(PeerClientTest)
#include "peer_client_test.moc"
