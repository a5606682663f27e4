// Request framing and reply writing of one connection, driven through an in-memory stream.

#include "core/link/http_connection.h"
#include "support/buffer_device.h"
#include "support/http_replies.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
// Replies with the method, path and whole body it read: "POST /x 5 hello".
QCoro::Task<> echo(HttpExchange& exchange)
{
    // The body is read whole up to a 1 MiB cap, which every request body in these tests stays far
    // below.
    const auto body = co_await exchange.readAll(1 << 20);
    // An empty body still leaves a trailing space, as in "GET /v1/info 0 ", which the expected
    // texts include.
    exchange.reply(200, "text/plain", exchange.method() + ' ' + exchange.path() + ' ' + QByteArray::number(body.size()) + ' ' + body);
}

struct Served {
    BufferDevice* device;
    HttpConnection* connection;
};

// Limits are taken by value, so a test can change its HttpLimits after one serve call without
// changing a connection it already made.
Served serve(QObject& owner, HttpConnection::Handler handler = echo, HttpLimits limits = {})
{
    auto* device = new BufferDevice;
    // The connection is handed owner as its last argument, and each test keeps owner on its stack
    // so the objects' lifetime is bounded by the test.
    auto* connection = new HttpConnection(device, QStringLiteral("127.0.0.1"), limits, std::move(handler), &owner);
    return {device, connection};
}

// Lets queued work (handler starts, pumps) run until nothing is left.
void settle()
{
    // A fixed number of rounds rather than a wait on a condition; tests that depend on timers or
    // coroutine sleeps use the QTRY macros instead.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}
} // namespace

class HttpConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("echoed");
        QTest::newRow("no body") << QByteArray("GET /v1/info HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("GET /v1/info 0 ");
        // The query string is cut from the path the handler sees.
        QTest::newRow("query left out of the path")
            << QByteArray("GET /v1/fs/list?r=a&p=b HTTP/1.1\r\n\r\n") << QByteArray("GET /v1/fs/list 0 ");
        QTest::newRow("content length")
            << QByteArray("POST /v1/hello HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << QByteArray("POST /v1/hello 5 hello");
        // The chunk extension ;ext=1 is skipped, and the two chunks join into one five-byte body.
        QTest::newRow("chunked")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;ext=1\r\nlo\r\n0\r\n\r\n")
            << QByteArray("POST /a 5 hello");
        // Trailer fields after the last chunk are consumed and left out of the body.
        QTest::newRow("chunked with trailer")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-T: 1\r\n\r\n")
            << QByteArray("POST /a 5 hello");
    }
    void bodies()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, echoed);
        // Whole, and one byte at a time: the framing must not depend on how bytes arrive.
        for (const bool bytewise : {false, true}) {
            QObject owner;
            auto [device, connection] = serve(owner);
            if (bytewise) {
                for (const char c : request) {
                    // Each byte is fed and handled on its own, so a parser that assumed whole
                    // lines or whole chunks would fail here.
                    device->feed(QByteArray(1, c));
                    settle();
                }
            } else {
                device->feed(request);
            }
            settle();
            const auto replies = repliesIn(device->output);
            QCOMPARE(replies.size(), 1);
            QCOMPARE(replies[0].status, 200);
            QCOMPARE(replies[0].body, echoed);
            // The connection stays open after a complete HTTP/1.1 exchange.
            QVERIFY(!connection->isFinished()); // kept alive
        }
    }

    void refusedFraming_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // Every row here frames the body ambiguously or is not an HTTP request, and all of them
        // get 400.
        QTest::newRow("duplicate content length")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nhi") << 400;
        QTest::newRow("conflicting content length")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nhi!") << 400;
        QTest::newRow("content length list") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 2, 2\r\n\r\nhi") << 400;
        QTest::newRow("length and chunked")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 400;
        QTest::newRow("chunked and length")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n0\r\n\r\n") << 400;
        QTest::newRow("duplicate transfer encoding")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n") << 400;
        // Only chunked alone is accepted as a transfer coding; a list that includes another coding
        // is refused.
        QTest::newRow("other transfer coding")
            << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n") << 400;
        QTest::newRow("not http") << QByteArray("HELLO THERE\r\n\r\n") << 400;
        QTest::newRow("a response") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << 400;
        // A header line of 20000 bytes is over the default header limit and is refused with 431.
        QTest::newRow("oversized header")
            << QByteArray("GET /a HTTP/1.1\r\nX-Big: " + QByteArray(20000, 'a') + "\r\n\r\n") << 431;
        // With no blank line ever arriving, the 40000 bytes still trip the limit: the connection
        // does not wait for the header to end.
        QTest::newRow("endless header") << QByteArray("GET /a HTTP/1.1\r\nX-Big: " + QByteArray(40000, 'a')) << 431;
    }
    void refusedFraming()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QObject owner;
        bool handled = false;
        auto [device, connection] = serve(owner, [&handled](HttpExchange& exchange) -> QCoro::Task<> {
            handled = true;
            co_await echo(exchange);
        });
        device->feed(request);
        settle();
        const auto replies = repliesIn(device->output);
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].status, status);
        // Error replies carry a JSON body beginning with an error field.
        QVERIFY(replies[0].body.startsWith("{\"error\":"));
        QCOMPARE(replies[0].connection, QByteArray("close"));
        // Refused framing never reaches the handler, and the connection closes after the error
        // reply.
        QVERIFY(!handled);
        QVERIFY(connection->isFinished());
    }

    void keepAliveAndClose_data()
    {
        QTest::addColumn<QByteArray>("requests");
        QTest::addColumn<int>("replies");
        QTest::addColumn<bool>("open");
        const QByteArray get = "GET /a HTTP/1.1\r\n\r\n";
        // Three pipelined requests, one with a body, get three replies in one feed, and the
        // connection stays open.
        QTest::newRow("pipelined") << get + "POST /b HTTP/1.1\r\nContent-Length: 1\r\n\r\nx" + get << 3 << true;
        // The request after Connection: close is never answered.
        QTest::newRow("connection close") << QByteArray("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n") + get << 1 << false;
        // HTTP/1.0 closes by default; the keep-alive header in the next row keeps it open for a
        // second reply.
        QTest::newRow("http/1.0") << QByteArray("GET /a HTTP/1.0\r\n\r\n") + get << 1 << false;
        QTest::newRow("http/1.0 keep-alive") << QByteArray("GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") + get << 2 << true;
    }
    void keepAliveAndClose()
    {
        QFETCH(QByteArray, requests);
        QFETCH(int, replies);
        QFETCH(bool, open);
        QObject owner;
        auto [device, connection] = serve(owner);
        device->feed(requests);
        settle();
        QCOMPARE(repliesIn(device->output).size(), replies);
        QCOMPARE(connection->isFinished(), !open);
    }

    void endOfInputEndsTheConnection()
    {
        QObject owner;
        auto [device, connection] = serve(owner);
        device->feed("GET /a HTTP/1.1\r\n\r\n");
        // End of input after a complete request still lets its reply go out before the connection
        // finishes.
        device->endInput();
        settle();
        QCOMPARE(repliesIn(device->output).size(), 1);
        QVERIFY(connection->isFinished());
    }

    void bodyCutShortInterruptsTheHandler()
    {
        QObject owner;
        QString failure;
        auto [device, connection] = serve(owner, [&failure](HttpExchange& exchange) -> QCoro::Task<> {
            try {
                // The body declares 10 bytes but only 3 arrive, so readAll waits until end of
                // input and then throws BodyInterrupted.
                co_await exchange.readAll(1 << 20);
            } catch (const BodyInterrupted& e) {
                failure = e.message();
            }
            exchange.reply(400, "text/plain", "interrupted");
        });
        device->feed("PUT /v1/data HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
        settle();
        QVERIFY(failure.isEmpty()); // still waiting for the rest
        device->endInput();
        settle();
        QVERIFY(!failure.isEmpty());
        // The handler still replies after the interruption, yet the connection ends because its
        // input is gone.
        QVERIFY(connection->isFinished());
    }

    // Two wakes before the waiting handler runs again resume it once: a second resume of a wait
    // that has ended would run a finished coroutine.
    void bodyArrivingInBurstsWakesTheHandlerOnce()
    {
        QObject owner;
        auto [device, connection] = serve(owner);
        device->feed("POST /a HTTP/1.1\r\nContent-Length: 6\r\n\r\n");
        settle(); // the handler waits for the body
        for (const char* piece : {"ab", "cd"})
            device->feed(piece); // no event loop between the two
        settle(); // it took both and waits for the rest
        device->feed("ef");
        settle();
        const auto replies = repliesIn(device->output);
        QCOMPARE(replies.size(), 1);
        // All six bytes arrive across three feeds and are echoed together.
        QCOMPARE(replies[0].body, QByteArray("POST /a 6 abcdef"));
        QVERIFY(!connection->isFinished());
    }

    // A refusal that drops the body first keeps the connection for the next request.
    void discardedBodyKeepsTheConnection()
    {
        QObject owner;
        auto [device, connection] = serve(owner, [](HttpExchange& exchange) -> QCoro::Task<> {
            co_await exchange.discardBody();
            exchange.reply(403, "text/plain", "no");
        });
        const QByteArray body(200000, 'b');
        device->feed("POST /a HTTP/1.1\r\nContent-Length: 200000\r\n\r\n");
        settle();
        // 200 pieces of 1000 bytes; settling only after every third piece lets several pieces pile
        // up between handler runs.
        for (int i = 0; i < 200; ++i) {
            device->feed(body.mid(i * 1000, 1000));
            if (i % 3 == 0)
                settle();
        }
        // The handler answers every request with 403, so the GET, served on the same connection,
        // gets 403 as well.
        device->feed("GET /b HTTP/1.1\r\n\r\n");
        settle();
        const auto replies = repliesIn(device->output);
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies[1].status, 403);
        QVERIFY(!connection->isFinished());
    }

    void unreadBodyClosesAfterTheReply()
    {
        QObject owner;
        auto [device, connection] = serve(owner, [](HttpExchange& exchange) -> QCoro::Task<> {
            exchange.reply(404, "text/plain", "no");
            co_return;
        });
        // 3 of the 100 declared body bytes arrive and the handler never reads them.
        device->feed("POST /a HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc");
        settle();
        const auto replies = repliesIn(device->output);
        QCOMPARE(replies.size(), 1);
        // Rather than read the 97 bytes still owed, the connection marks its reply with close and
        // ends.
        QCOMPARE(replies[0].connection, QByteArray("close"));
        QVERIFY(connection->isFinished());
    }

    void readingStopsWhileTheHandlerIsBusy()
    {
        QObject owner;
        HttpLimits limits;
        // With read-ahead and header limits of 1000, the connection may take only about 2000 bytes
        // from the stream while the handler reads nothing.
        limits.readAheadBytes = 1000;
        limits.maxHeaderBytes = 1000;
        bool resume = false;
        QByteArray received;
        qsizetype largestChunk = 0;
        auto [device, connection] = serve(
            owner,
            [&](HttpExchange& exchange) -> QCoro::Task<> {
                while (!resume) // a slow consumer: takes nothing until told
                    co_await QCoro::sleepFor(1ms);
                while (auto chunk = co_await exchange.readChunk()) {
                    largestChunk = std::max(largestChunk, chunk->size());
                    received += *chunk;
                }
                exchange.reply(200, "text/plain", "ok");
            },
            limits);
        const QByteArray body(100000, 'x');
        device->feed("PUT /v1/data HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + body);
        settle();
        // More than 90000 of the 100000 body bytes are still in the stream, not buffered by the
        // connection.
        QVERIFY(device->unread() > 90000); // the rest waits in the stream
        resume = true;
        QTRY_COMPARE(received.size(), body.size());
        QCOMPARE(device->unread(), 0);
        // No chunk handed to the handler is larger than the read-ahead limit.
        QVERIFY(largestChunk <= 1000);
        QTRY_COMPARE(repliesIn(device->output).size(), 1);
    }

    // A peer that pipelines requests and reads no reply is not read from while its replies wait;
    // it is served again once they drain, and closed if it never reads.
    void unreadRepliesStopReading()
    {
        QObject owner;
        HttpLimits limits;
        limits.writeBehindBytes = 4096;
        limits.readAheadBytes = 1000;
        limits.maxHeaderBytes = 1000;
        auto [device, connection] = serve(owner, echo, limits);
        // With output held, written replies collect in device->held instead of reaching output, as
        // for a peer that never reads.
        device->holdOutput = true;
        const int requests = 1000;
        QByteArray pipelined;
        for (int i = 0; i < requests; ++i)
            pipelined += "GET /v1/info HTTP/1.1\r\n\r\n";
        device->feed(pipelined);
        settle();
        // Read: what the buffer holds ahead, and the requests whose replies wait (each reply is
        // longer than its request).
        const auto readAhead = limits.readAheadBytes + limits.maxHeaderBytes;
        const auto answered = limits.writeBehindBytes + 200;
        // Worked bound: 25000 - 2000 read ahead - 4296 answered leaves at least 18704 bytes still
        // unread.
        QVERIFY2(device->unread() >= pipelined.size() - readAhead - answered, qPrintable(QString::number(device->unread())));
        // Waiting replies stay within the write-behind limit plus 200 bytes of slack for the last
        // reply.
        QVERIFY(device->held.size() <= limits.writeBehindBytes + 200);
        device->releaseOutput();
        // Once the held replies drain, reading resumes and all 1000 requests are answered.
        QTRY_COMPARE(repliesIn(device->output).size(), requests);
        QVERIFY(!connection->isFinished());

        // Changing limits here affects only the next connection, which gets its own copy.
        limits.idleTimeout = 50ms;
        auto [deaf, deafConnection] = serve(owner, echo, limits);
        deaf->holdOutput = true;
        deaf->feed(pipelined);
        // The deaf connection never drains, so the idle timeout closes it with input still unread.
        QTRY_VERIFY(deafConnection->isFinished());
        QVERIFY(deaf->unread() > 0);
    }

    void streamedReply()
    {
        QObject owner;
        // 3 MiB plus 17 bytes, so the length does not end on a MiB boundary.
        const QByteArray content(3 * 1024 * 1024 + 17, 'z');
        auto [device, connection] = serve(owner, [&content](HttpExchange& exchange) -> QCoro::Task<> {
            QBuffer source;
            source.setData(content);
            source.open(QIODevice::ReadOnly);
            const HttpHeaders headers{{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")}};
            // The source buffer lives in the coroutine frame, so it outlasts the whole replyFrom.
            co_await exchange.replyFrom(200, headers, source, content.size());
        });
        device->feed("GET /v1/fs/raw HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(repliesIn(device->output).size(), 1);
        QCOMPARE(repliesIn(device->output)[0].body, content);
        QVERIFY(!connection->isFinished());
    }

    void secondReplyIsRefused()
    {
        QObject owner;
        QString refusal;
        auto [device, connection] = serve(owner, [&refusal](HttpExchange& exchange) -> QCoro::Task<> {
            exchange.reply(200, "text/plain", "one");
            try {
                // A second reply throws std::logic_error instead of writing; only the first reply
                // reaches the output.
                exchange.reply(500, "text/plain", "two");
            } catch (const std::logic_error& e) {
                refusal = QString::fromUtf8(e.what());
            }
            co_return;
        });
        device->feed("GET /a HTTP/1.1\r\n\r\n");
        settle();
        QCOMPARE(refusal, QStringLiteral("Header already sent"));
        QCOMPARE(repliesIn(device->output).size(), 1);
    }

    void expectContinue()
    {
        QObject owner;
        auto [device, connection] = serve(owner);
        device->feed("POST /a HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
        settle();
        // The interim 100 Continue goes out before any body byte arrives.
        QVERIFY(device->output.startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
        device->feed("hi");
        settle();
        const auto replies = repliesIn(device->output);
        // repliesIn counts the interim 100 as a reply, so the echo is the second one.
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies[1].body, QByteArray("POST /a 2 hi"));
    }

    void slowHeaderIsClosed()
    {
        QObject owner;
        HttpLimits limits;
        // A header still incomplete after 50 ms ends the connection.
        limits.headerTimeout = 50ms;
        auto [device, connection] = serve(owner, echo, limits);
        device->feed("GET /a HTTP/1.1\r\nHost:");
        QTRY_VERIFY(connection->isFinished());
        // A slow header gets no error reply at all; the connection just closes.
        QVERIFY(device->output.isEmpty());
    }

    void idleConnectionIsClosed()
    {
        QObject owner;
        HttpLimits limits;
        // After the reply nothing more arrives, so 50 ms of silence closes the connection.
        limits.idleTimeout = 50ms;
        auto [device, connection] = serve(owner, echo, limits);
        device->feed("GET /a HTTP/1.1\r\n\r\n");
        QTRY_VERIFY(connection->isFinished());
        QCOMPARE(repliesIn(device->output).size(), 1);
    }

    void busyHandlerIsNotIdle()
    {
        QObject owner;
        HttpLimits limits;
        // The idle timeout is ten times shorter than the handler's sleep, and the reply must still
        // go out.
        limits.idleTimeout = 20ms;
        bool done = false;
        auto [device, connection] = serve(
            owner,
            [&done](HttpExchange& exchange) -> QCoro::Task<> {
                co_await QCoro::sleepFor(200ms); // e.g. hashing a large file
                exchange.reply(200, "text/plain", "ok");
                done = true;
            },
            limits);
        device->feed("POST /v1/done HTTP/1.1\r\n\r\n");
        QTRY_VERIFY(done);
        // A running handler keeps the idle timer from closing the connection.
        QCOMPARE(repliesIn(device->output).size(), 1);
    }
};

// A core application without a GUI gives processEvents and the timers the event loop they need.
QTEST_GUILESS_MAIN(HttpConnectionTest)
#include "http_connection_test.moc"
