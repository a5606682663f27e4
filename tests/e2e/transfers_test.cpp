// Files moving both ways between a started controller and a fake phone over HTTPS on loopback.

#include "core/base/digest.h"
#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/link/peer_client.h"
#include "core/transfers/send_sources.h"
#include "support/link.h"
#include "support/settle.h"
#include "support/stalling_body.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
QByteArray patterned(qint64 size, char seed = 'a')
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 23);
    return bytes;
}

SendSource sourceOf(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const auto path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    return fileSource(path, name, bytes.size());
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

Json offer(const QString& id, std::initializer_list<std::pair<const char*, qint64>> files)
{
    Json list = Json::array();
    int index = 0;
    for (const auto& [name, size] : files)
        list.push_back(Json{{"id", std::to_string(index++)}, {"name", name}, {"size", size}});
    return Json{{"transferId", id.toStdString()}, {"files", list}};
}

Query dataQuery(const QString& transfer, const QString& file, const std::optional<qint64>& offset)
{
    Query query{{QStringLiteral("t"), transfer}, {QStringLiteral("f"), file}};
    if (offset)
        query.append({QStringLiteral("o"), QString::number(*offset)});
    return query;
}

// Uploads `bytes` as the phone's data for one file.
Outcome<Json> upload(Link& link, const QString& transfer, const QString& file, std::optional<qint64> offset,
                     const QByteArray& bytes)
{
    QBuffer body;
    body.setData(bytes);
    body.open(QIODevice::ReadOnly);
    return settle(link.phone->controller().client->upload(*link.phone->pc(), &body, bytes.size(), {},
                                                          dataQuery(transfer, file, offset)));
}

Outcome<Json> call(Link& link, const char* path, const Json& body)
{
    return settle(link.phone->call(QStringLiteral("POST"), QString::fromLatin1(path), body));
}

std::optional<int> statusOf(const Outcome<Json>& outcome)
{
    const auto refusal = outcome.errorAs<DorvoException>();
    return refusal ? refusal->status() : std::nullopt;
}
} // namespace

class TransfersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phoneSendsFilesThatLandInTheInbox()
    {
        auto link = startLink();
        QSignalSpy events(link->pc.get(), &Dorvo::published);
        const auto big = patterned(3 * 1024 * 1024 + 17);
        auto sent = link->phone->controller().send(
            link->phone->pc(), {sourceOf(link->files.path(), QStringLiteral("photo.jpg"), big),
                                sourceOf(link->files.path(), QStringLiteral("empty.txt"), {}),
                                sourceOf(link->files.path(), QStringLiteral("notes.txt"), "hello")});
        QTRY_VERIFY2_WITH_TIMEOUT(sent->state == TransferState::done, qPrintable(sent->error.value_or(QString())), 20000);

        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/photo.jpg")), big);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/empty.txt")), QByteArray());
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/notes.txt")), QByteArray("hello"));
        QCOMPARE(link->pc->landed().size(), size_t(3));
        QCOMPARE(link->pc->landed().front()->from, QStringLiteral("Pixel"));
        QVERIFY(!link->pc->landed().front()->out);
        const auto received = std::dynamic_pointer_cast<IncomingTransfer>(link->pc->transfers().front());
        QCOMPARE(received->state, TransferState::done);
        QCOMPARE(received->files[1].path, std::optional<QString>(link->inbox() + QStringLiteral("/empty.txt")));
        QVERIFY(QDir(link->pc->inbox->partsDir()).isEmpty());

        QTRY_VERIFY(events.count() >= 5); // started, three landings, finished
        int landings = 0;
        for (const auto& event : events)
            landings += std::dynamic_pointer_cast<const FilesLanded>(event.at(0).value<DorvoEventPtr>()) ? 1 : 0;
        QCOMPARE(landings, 3);
        QVERIFY(std::dynamic_pointer_cast<const TransferFinished>(events.last().at(0).value<DorvoEventPtr>()));
        // the sender keeps its own record of what it sent
        QCOMPARE(link->phone->controller().landed().size(), size_t(3));
        QVERIFY(link->phone->controller().landed().front()->out);
    }

    void refusalsOfTheUploadRoutes()
    {
        auto link = startLink();
        QCOMPARE(call(*link, "/v1/offer", offer(QStringLiteral("t1"), {{"a.bin", 10}})).value->dump(),
                 std::string("{\"offsets\":{\"0\":0}}"));

        const auto wrongOffset = upload(*link, QStringLiteral("t1"), QStringLiteral("0"), 3, "abc");
        QCOMPARE(statusOf(wrongOffset), 409);
        QCOMPARE(wrongOffset.errorAs<DorvoException>()->message(), QStringLiteral("offset"));
        QCOMPARE(statusOf(upload(*link, QStringLiteral("t1"), QStringLiteral("0"), std::nullopt, "abc")), 409);
        const auto tooMuch = upload(*link, QStringLiteral("t1"), QStringLiteral("0"), 0, patterned(11));
        QCOMPARE(statusOf(tooMuch), 400);
        QCOMPARE(tooMuch.errorAs<DorvoException>()->message(), QStringLiteral("Too much data"));
        QCOMPARE(statusOf(upload(*link, QStringLiteral("nope"), QStringLiteral("0"), 0, "abc")), 404);

        QCOMPARE(upload(*link, QStringLiteral("t1"), QStringLiteral("0"), 0, patterned(4)).value->dump(),
                 std::string("{\"bytes\":4}"));
        const auto done = [&](const QString& digest) {
            return call(*link, "/v1/done", Json{{"transferId", "t1"}, {"fileId", "0"}, {"sha256", digest.toStdString()}});
        };
        const auto incomplete = done(sha256Hex(patterned(10)));
        QCOMPARE(statusOf(incomplete), 409);
        QCOMPARE(incomplete.errorAs<DorvoException>()->message(), QStringLiteral("Incomplete"));

        QCOMPARE(call(*link, "/v1/offer", offer(QStringLiteral("t1"), {{"a.bin", 10}})).value->dump(),
                 std::string("{\"offsets\":{\"0\":4}}"));
        QVERIFY(upload(*link, QStringLiteral("t1"), QStringLiteral("0"), 4, patterned(10).mid(4)).value);
        const auto mismatch = done(sha256Hex(patterned(10)).toUpper());
        QCOMPARE(statusOf(mismatch), 422);
        QCOMPARE(mismatch.errorAs<DorvoException>()->message(), QStringLiteral("Checksum mismatch"));
        QCOMPARE(call(*link, "/v1/offer", offer(QStringLiteral("t1"), {{"a.bin", 10}})).value->dump(),
                 std::string("{\"offsets\":{\"0\":0}}"));

        QVERIFY(upload(*link, QStringLiteral("t1"), QStringLiteral("0"), 0, patterned(10)).value);
        QCOMPARE(done(sha256Hex(patterned(10))).value->dump(), std::string("{\"ok\":true}"));
        QCOMPARE(done(QStringLiteral("anything")).value->dump(), std::string("{\"ok\":true}"));
        QCOMPARE(call(*link, "/v1/offer", offer(QStringLiteral("t1"), {{"other.bin", 99}})).value->dump(),
                 std::string("{\"offsets\":{\"0\":10}}"));
        QCOMPARE(link->pc->transfers().front()->state, TransferState::done);
        QCOMPARE(link->pc->transfers().size(), size_t(1));

        QCOMPARE(call(*link, "/v1/offer", offer(QStringLiteral("t2"), {{"b.bin", 5}})).value->dump(),
                 std::string("{\"offsets\":{\"0\":0}}"));
        QVERIFY(upload(*link, QStringLiteral("t2"), QStringLiteral("0"), 0, "ab").value);
        QCOMPARE(call(*link, "/v1/cancel", Json{{"transferId", "t2"}}).value->dump(), std::string("{\"ok\":true}"));
        QVERIFY(!QFile::exists(link->pc->inbox->part(QStringLiteral("t2"), QStringLiteral("0"))));
        const auto afterCancel = call(*link, "/v1/offer", offer(QStringLiteral("t2"), {{"b.bin", 5}}));
        QCOMPARE(statusOf(afterCancel), 410);
        QCOMPARE(afterCancel.errorAs<DorvoException>()->message(), QStringLiteral("Cancelled on this device"));
        QCOMPARE(call(*link, "/v1/cancel", Json{{"transferId", "unknown"}}).value->dump(), std::string("{\"ok\":true}"));

        const auto intoFolder = call(*link, "/v1/offer",
                                     [] { auto o = offer(QStringLiteral("t3"), {{"c", 1}}); o["dest"] = Json{{"r", "x"}}; return o; }());
        QCOMPARE(statusOf(intoFolder), 403);
        QCOMPARE(intoFolder.errorAs<DorvoException>()->message(),
                 link->pc->me->name + QStringLiteral(" only accepts files into its Dorvo folder right now"));
    }

    void uploadCutOffResumesFromTheFlushedLength()
    {
        auto link = startLink();
        const auto whole = patterned(3 * 1024 * 1024);
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"big.bin", whole.size()}})).value);

        // The body stops after 2.5 MiB: the request fails and only whole flushes of at least 1 MiB
        // stay in the part file.
        QBuffer shortBody;
        shortBody.setData(whole.left(5 * 512 * 1024));
        shortBody.open(QIODevice::ReadOnly);
        const auto cut = settle(link->phone->controller().client->upload(
            *link->phone->pc(), &shortBody, whole.size(), {}, dataQuery(QStringLiteral("t"), QStringLiteral("0"), 0)));
        QVERIFY(cut.error);
        const auto part = link->pc->inbox->part(QStringLiteral("t"), QStringLiteral("0"));
        QTRY_VERIFY(QFileInfo(part).size() >= 1024 * 1024);
        const auto resumed = call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"big.bin", whole.size()}}));
        const auto held = resumed.value->at("offsets").at("0").get<qint64>();
        QVERIFY(held >= 1024 * 1024 && held <= 5 * 512 * 1024);
        QCOMPARE(contentsOf(part).left(held), whole.left(held));

        QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("0"), held, whole.mid(held)).value);
        QVERIFY(call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha256Hex(whole).toStdString()}}).value);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/big.bin")), whole);
    }

    void aNewerUploadOfAFileStopsTheRunningOne()
    {
        auto link = startLink();
        const auto whole = patterned(3 * 1024 * 1024);
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"raced.bin", whole.size()}})).value);
        const auto part = link->pc->inbox->part(QStringLiteral("t"), QStringLiteral("0"));
        auto* client = link->phone->controller().client.get();

        // The first upload stops sending after 1.5 MiB but keeps its connection open.
        StallingBody stalled(whole.left(3 * 512 * 1024));
        auto first = client->upload(*link->phone->pc(), &stalled, whole.size(), {},
                                    dataQuery(QStringLiteral("t"), QStringLiteral("0"), 0));
        QTRY_VERIFY(QFileInfo(part).size() >= 1024 * 1024);

        // A second one from the start stops it, then learns what the part file holds.
        const auto second = upload(*link, QStringLiteral("t"), QStringLiteral("0"), 0, whole);
        QCOMPARE(statusOf(second), 409);
        QCOMPARE(second.errorAs<DorvoException>()->message(), QStringLiteral("offset"));
        const auto stopped = settle(std::move(first));
        QCOMPARE(statusOf(stopped), 400);
        QCOMPARE(stopped.errorAs<DorvoException>()->message(), QStringLiteral("interrupted"));

        const auto held = call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"raced.bin", whole.size()}}))
                              .value->at("offsets").at("0").get<qint64>();
        QCOMPARE(held, QFileInfo(part).size());
        QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("0"), held, whole.mid(held)).value);
        QVERIFY(call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha256Hex(whole).toStdString()}}).value);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/raced.bin")), whole);
    }

    void pcSendsToThePhoneThroughAnOutage()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        const auto realPort = phone->port;
        phone->port = 1; // nobody answers there
        const auto bytes = patterned(200'000);
        auto transfer = link->pc->send(phone, {sourceOf(link->files.path(), QStringLiteral("clip.mov"), bytes)});
        QTRY_COMPARE(transfer->state, TransferState::retrying);
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("Connection dropped — retrying")));
        phone->port = realPort;
        QTRY_COMPARE_WITH_TIMEOUT(transfer->state, TransferState::done, 20000);
        QCOMPARE(contentsOf(link->phone->controller().inbox->dir() + QStringLiteral("/clip.mov")), bytes);
        QVERIFY(link->pc->landed().front()->out);
        QCOMPARE(link->pc->landed().front()->from, QStringLiteral("Pixel"));
        QVERIFY(!link->pc->landed().front()->path);
    }

    void refusalsEndAnOutgoingTransfer()
    {
        auto link = startLink();
        const auto source = sourceOf(link->files.path(), QStringLiteral("a.txt"), "abc");

        // The phone stops the transfer as soon as it arrives: 410.
        auto& phone = link->phone->controller();
        connect(&phone, &Dorvo::published, this, [&phone](const DorvoEventPtr& event) {
            if (std::dynamic_pointer_cast<const TransferStarted>(event))
                phone.incomingCancel(nullptr, phone.transfers().front()->transferId);
        });
        QSignalSpy finished(link->pc.get(), &Dorvo::published);
        auto stopped = link->pc->send(link->phoneOnPc(), {source});
        QTRY_COMPARE(stopped->state, TransferState::cancelled);
        QCOMPARE(stopped->error, std::optional<QString>(QStringLiteral("Stopped on Pixel")));
        QTest::qWait(50);
        for (const auto& event : finished)
            QVERIFY(!std::dynamic_pointer_cast<const TransferFinished>(event.at(0).value<DorvoEventPtr>()));
        disconnect(&phone, &Dorvo::published, this, nullptr);

        // The phone forgot this PC: 401.
        phone.removePeer(link->phone->pc(), false);
        auto refused = link->pc->send(link->phoneOnPc(), {source});
        QTRY_COMPARE(refused->state, TransferState::failed);
        QCOMPARE(refused->error, std::optional<QString>(QStringLiteral("Not paired with Pixel anymore")));
    }

    void cancelStopsAnActiveTransferOnce()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        phone->port = 1;
        auto transfer = link->pc->send(phone, {sourceOf(link->files.path(), QStringLiteral("a.txt"), "abc")});
        QTRY_COMPARE(transfer->state, TransferState::retrying);
        link->pc->cancel(transfer);
        QCOMPARE(transfer->state, TransferState::cancelled);
        QTest::qWait(100);
        QCOMPARE(transfer->state, TransferState::cancelled);
        link->pc->cancel(transfer); // a finished transfer is left alone
        QCOMPARE(transfer->state, TransferState::cancelled);
    }

    void describesFailuresForTheUser_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("refusal") << 0 << QStringLiteral("Pixel is offline");
        QTest::newRow("tls") << 1 << QStringLiteral("Secure connection failed");
        QTest::newRow("network") << 2 << QStringLiteral("Connection dropped — retrying");
        QTest::newRow("timeout") << 3 << QStringLiteral("Connection dropped — retrying");
        QTest::newRow("other") << 4 << QStringLiteral("disk on fire");
    }

    void describesFailuresForTheUser()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        const std::exception_ptr errors[] = {
            std::make_exception_ptr(DorvoException(QStringLiteral("Pixel is offline"))),
            std::make_exception_ptr(PeerNetworkError(PeerNetworkError::Kind::tls, QStringLiteral("x"))),
            std::make_exception_ptr(PeerNetworkError(PeerNetworkError::Kind::network, QStringLiteral("x"))),
            std::make_exception_ptr(PeerNetworkError(PeerNetworkError::Kind::timeout, QStringLiteral("x"))),
            std::make_exception_ptr(std::runtime_error("disk on fire")),
        };
        QCOMPARE(Dorvo::_describe(errors[kind]), text);
    }

    void keepsThirtyTransfersButEveryActiveOne()
    {
        Dorvo dorvo(testConfig(QDir::tempPath()));
        for (int i = 0; i < 31; ++i) {
            auto finished = std::make_shared<IncomingTransfer>(QString::number(i), QStringLiteral("p"),
                                                               std::vector<TransferFile>{}, std::nullopt);
            finished->state = TransferState::done;
            dorvo.transferList().add(finished);
        }
        dorvo._trimTransfers();
        QCOMPARE(dorvo.transfers().size(), size_t(30));
        QCOMPARE(dorvo.transfers().back()->transferId, QStringLiteral("1"));

        for (auto& transfer : dorvo.transfers())
            transfer->state = TransferState::sending;
        dorvo.transferList().append(dorvo.transfers().front());
        dorvo._trimTransfers();
        QCOMPARE(dorvo.transfers().size(), size_t(31));
    }
};

QTEST_GUILESS_MAIN(TransfersTest)
#include "transfers_test.moc"
