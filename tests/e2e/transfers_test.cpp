// Files moving both ways between a started controller and a fake phone over HTTPS on loopback.

#include "core/base/digest.h"
#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/link/peer_client.h"
#include "core/transfers/landing_journal.h"
#include "core/transfers/send_sources.h"
#include "core/files/shared_roots.h"
#include "support/http_replies.h"
#include "support/link.h"
#include "support/log_capture.h"
#include "support/settle.h"
#include "support/stalling_body.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

// A tmpfs of `size` ("2m") mounted over `folder` until it goes; mounting needs root (or the
// capability), so `mounted` tells whether it worked.
class SmallDisk {
public:
    SmallDisk(QString folder, const char* size) : _folder(std::move(folder))
    {
        mounted = ::mount("tmpfs", QFile::encodeName(_folder).constData(), "tmpfs", 0,
                          (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(QFile::encodeName(_folder).constData(), MNT_DETACH);
    }
    bool grow(const char* size)
    {
        return ::mount("tmpfs", QFile::encodeName(_folder).constData(), "tmpfs", MS_REMOUNT,
                       (QByteArray("size=") + size).constData()) == 0;
    }

    bool mounted = false;

private:
    QString _folder;
};

// A PUT /v1/data written by hand on a TLS connection of its own, so that a test decides the
// declared length and when each byte goes out.
class RawUpload {
public:
    explicit RawUpload(Link& link) : _link(link)
    {
        _socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(&_socket, &QSslSocket::readyRead, &_socket, [this] { received += _socket.readAll(); });
        _socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(link.pc->serverPort()));
    }

    bool encrypted() { return QTest::qWaitFor([this] { return _socket.isEncrypted(); }, 10000); }

    void sendHead(const QString& transfer, const QString& file, qint64 offset, const QByteArray& contentLength)
    {
        QByteArray head = "PUT /v1/data?t=" + transfer.toUtf8() + "&f=" + file.toUtf8() + "&o="
                          + QByteArray::number(offset) + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + contentLength
                          + "\r\n";
        const auto& phone = _link.phone->controller();
        for (const auto& [name, value] : phone.client->authHeaders(*_link.phone->pc()))
            head += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
        _socket.write(head + "\r\n");
    }
    void send(const QByteArray& bytes) { _socket.write(bytes); }

    std::optional<HttpReply> reply()
    {
        const bool ended = QTest::qWaitFor(
            [this] { return !repliesIn(received).isEmpty() || _socket.state() != QAbstractSocket::ConnectedState; }, 20000);
        Q_UNUSED(ended)
        const auto replies = repliesIn(received);
        return replies.isEmpty() ? std::nullopt : std::optional(replies.first());
    }

    QByteArray received;

private:
    Link& _link;
    QSslSocket _socket;
};
// The error of the transfer's first retry, once it comes (none within 20 s); `atRetry` runs at
// that moment. A retry shows only for the pause between attempts, which polling the state can
// keep missing when the attempts and the polls run at the same pace.
std::optional<QString> firstRetry(Dorvo& pc, const std::shared_ptr<OutgoingTransfer>& transfer,
                                  const std::function<void()>& atRetry = {})
{
    std::optional<QString> error;
    QObject watcher;
    QObject::connect(&pc, &Dorvo::changed, &watcher, [&] {
        if (error || transfer->state != TransferState::retrying)
            return;
        error = transfer->error.value_or(QString());
        if (atRetry)
            atRetry();
    });
    const bool retried = QTest::qWaitFor([&] { return error.has_value(); }, 20000);
    return retried ? error : std::nullopt;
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
        QCOMPARE(link->pc->landed()[1]->path, std::optional<QString>(link->inbox() + QStringLiteral("/empty.txt")));
        // Both ends keep only what the row shows once the transfer ended.
        QVERIFY(received->files.empty());
        QCOMPARE(received->fileCount(), size_t(3));
        QCOMPARE(received->totalBytes(), qint64(big.size() + 5));
        QTRY_VERIFY(sent->files.empty() && sent->sources.empty());
        QCOMPARE(sent->filesDone(), size_t(3));
        QCOMPARE(sent->shownFile(), QStringLiteral("notes.txt"));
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

    // Names and ids as real phones make them: long in bytes, with marks that reorder what is shown,
    // a device name before two extensions, a transfer id far longer than any file name. Each file
    // lands once, under a name the file system and Windows hold.
    void namesOfRealPhonesLandOnceEach()
    {
        auto link = startLink();
        struct Sent {
            QString transferId;
            QString name;
            QString landed;
        };
        const std::vector<Sent> sent{
            {QStringLiteral("cjk"), QStringLiteral("\u5199\u771f").repeated(50) + QStringLiteral(".jpg"),
             QStringLiteral("\u5199\u771f").repeated(39) + QStringLiteral(".jpg")},
            {QStringLiteral("emoji"), QStringLiteral("\U0001F600").repeated(70), QStringLiteral("\U0001F600").repeated(60)},
            {QString(300, u'L'), QStringLiteral("long id.txt"), QStringLiteral("long id.txt")},
            {QStringLiteral("rtl"), QStringLiteral("invoice\u202efdp.exe"), QStringLiteral("invoicefdp.exe")},
            {QStringLiteral("device"), QStringLiteral("nul.tar.gz"), QStringLiteral("file_nul.tar.gz")},
        };
        QStringList expected;
        for (const auto& file : sent) {
            const auto bytes = file.name.toUtf8();
            const Json body{{"transferId", file.transferId.toStdString()},
                            {"files", Json::array({Json{{"id", "f"}, {"name", bytes.toStdString()}, {"size", bytes.size()}}})}};
            const auto offered = call(*link, "/v1/offer", body);
            QVERIFY2(offered.value, offered.describe().constData());
            QVERIFY(upload(*link, file.transferId, QStringLiteral("f"), 0, bytes).value);
            const auto done = call(*link, "/v1/done", Json{{"transferId", file.transferId.toStdString()}, {"fileId", "f"},
                                                            {"sha256", sha256Hex(bytes).toStdString()}});
            QVERIFY2(done.value, qPrintable(file.name + QStringLiteral(": ") + QString::fromUtf8(done.describe())));
            QCOMPARE(contentsOf(link->inbox() + u'/' + file.landed), bytes);
            expected << file.landed;
        }
        auto names = QDir(link->inbox()).entryList(QDir::Files);
        expected.sort();
        names.sort();
        QCOMPARE(names, expected);
        for (const auto& name : names)
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
        QVERIFY(QDir(link->pc->inbox->partsDir()).isEmpty());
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
        QVERIFY(!QFile::exists(link->pc->inbox->part(link->phone->me().id, QStringLiteral("t2"), QStringLiteral("0"))));
        const auto afterCancel = call(*link, "/v1/offer", offer(QStringLiteral("t2"), {{"b.bin", 5}}));
        QCOMPARE(statusOf(afterCancel), 410);
        QCOMPARE(afterCancel.errorAs<DorvoException>()->message(), QStringLiteral("Cancelled on this device"));
        QCOMPARE(call(*link, "/v1/cancel", Json{{"transferId", "unknown"}}).value->dump(), std::string("{\"ok\":true}"));

        const auto intoFolder = call(*link, "/v1/offer",
                                     [] { auto o = offer(QStringLiteral("t3"), {{"c", 1}}); o["dest"] = Json{{"r", "x"}}; return o; }());
        QCOMPARE(statusOf(intoFolder), 403);
        QCOMPARE(intoFolder.errorAs<DorvoException>()->message(),
                 link->pc->me->name + QStringLiteral(" only accepts files into its Dorvo folder right now"));

        // Every later request finds its transfer by id: an offer without one starts nothing.
        const auto transfers = link->pc->transfers().size();
        const auto withoutId = call(*link, "/v1/offer", offer(QString(), {{"d.bin", 1}}));
        QCOMPARE(statusOf(withoutId), 400);
        QCOMPARE(link->pc->transfers().size(), transfers);
    }

    // A done or cancelled transfer keeps what its row shows and lets its file list go, but never
    // under a request still working on one of its files; what a phone may ask of it afterwards
    // is answered as before.
    void endedTransfersLetGoOfTheirFiles()
    {
        auto link = startLink();
        const auto transfer = [&link](const QString& id) {
            return link->pc->transferList().findIncoming(link->phone->me().id, id);
        };
        const auto confirm = [&link](const char* id, const char* file, const QByteArray& bytes) {
            return call(*link, "/v1/done",
                        Json{{"transferId", id}, {"fileId", file}, {"sha256", sha256Hex(bytes).toStdString()}});
        };
        const auto twoFiles = offer(QStringLiteral("done"), {{"a.txt", 3}, {"b.txt", 5}});

        QVERIFY(call(*link, "/v1/offer", twoFiles).value);
        QVERIFY(upload(*link, QStringLiteral("done"), QStringLiteral("0"), 0, patterned(3)).value);
        QVERIFY(confirm("done", "0", patterned(3)).value);
        QCOMPARE(transfer(QStringLiteral("done"))->files.size(), size_t(2)); // still under way
        QVERIFY(upload(*link, QStringLiteral("done"), QStringLiteral("1"), 0, patterned(5)).value);
        QVERIFY(confirm("done", "1", patterned(5)).value);
        const auto done = transfer(QStringLiteral("done"));
        QCOMPARE(done->state, TransferState::done);
        QVERIFY(done->files.empty());
        QCOMPARE(done->fileCount(), size_t(2));
        QCOMPARE(done->filesDone(), size_t(2));
        QCOMPARE(done->totalBytes(), qint64(8));
        QCOMPARE(done->progress(), 1.0);
        QCOMPARE(done->shownFile(), QStringLiteral("b.txt"));
        QCOMPARE(call(*link, "/v1/offer", twoFiles).value->dump(), std::string("{\"offsets\":{\"0\":3,\"1\":5}}"));
        QCOMPARE(confirm("done", "1", {}).value->dump(), std::string("{\"ok\":true}"));
        QCOMPARE(statusOf(upload(*link, QStringLiteral("done"), QStringLiteral("0"), 0, patterned(3))), 404);
        QCOMPARE(QDir(link->inbox()).entryList(QDir::Files), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("cut"), {{"c.bin", 10}})).value);
        RawUpload raw(*link);
        QVERIFY(raw.encrypted());
        raw.sendHead(QStringLiteral("cut"), QStringLiteral("0"), 0, "10");
        raw.send("abcd");
        QTRY_VERIFY(transfer(QStringLiteral("cut"))->fileListHolds > 0); // the upload is under way
        QVERIFY(call(*link, "/v1/cancel", Json{{"transferId", "cut"}}).value);
        const auto cut = transfer(QStringLiteral("cut"));
        QCOMPARE(cut->state, TransferState::cancelled);
        QCOMPARE(cut->files.size(), size_t(1));
        raw.send("efghij");
        QVERIFY(raw.reply());
        QTRY_VERIFY(cut->files.empty());
        QCOMPARE(cut->fileCount(), size_t(1));
        QCOMPARE(cut->filesDone(), size_t(0));
        QCOMPARE(statusOf(upload(*link, QStringLiteral("cut"), QStringLiteral("0"), 0, "x")), 410);
        QCOMPARE(statusOf(confirm("cut", "0", "x")), 410);
        QCOMPARE(statusOf(call(*link, "/v1/offer", offer(QStringLiteral("cut"), {{"c.bin", 10}}))), 410);
        QVERIFY(QDir(link->pc->inbox->partsDir()).entryList(QDir::Files).isEmpty());
    }

    // What one phone's open transfers may hold is bounded; a transfer that ends gives its room back.
    void openFilesOfAPhoneAreBounded()
    {
        auto link = startLink();
        const auto many = [](const char* id, size_t count) {
            Json files = Json::array();
            for (size_t i = 0; i < count; ++i)
                files.push_back(Json{{"id", std::to_string(i)}, {"name", "f" + std::to_string(i)}, {"size", 1}});
            return Json{{"transferId", id}, {"files", files}};
        };
        // Offers this large take seconds on a busy machine: past the phone's usual time limit.
        const auto bigOffer = [&link](const Json& body) {
            auto& client = *link->phone->controller().client;
            return settle(client.peerRequest(*link->phone->pc(), QStringLiteral("POST"), QStringLiteral("/v1/offer"),
                                             body, std::nullopt, {}, std::chrono::minutes(2)));
        };
        const size_t half = IncomingTransfers::maxOpenFilesPerPeer / 2 + 1;
        QVERIFY(bigOffer(many("first", half)).value);
        const auto refused = bigOffer(many("second", half));
        QCOMPARE(statusOf(refused), 413);
        QCOMPARE(refused.errorAs<DorvoException>()->message(),
                 QStringLiteral("Too many files are waiting from this phone. Let a transfer finish first."));
        QVERIFY(!link->pc->transferList().findIncoming(link->phone->me().id, QStringLiteral("second")));
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("small"), {{"a.txt", 1}})).value);

        QVERIFY(call(*link, "/v1/cancel", Json{{"transferId", "first"}}).value);
        QVERIFY(bigOffer(many("second", half)).value);
    }

    // After a restart the transfer list is empty: a re-offer must still find what had landed, and
    // take up what had not, so that no file lands twice.
    void aRestartRemembersWhatLanded()
    {
        auto link = startLink();
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"a.txt", 10}, {"b.txt", 10}})).value);
        QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("0"), 0, patterned(10)).value);
        QVERIFY(call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha256Hex(patterned(10)).toStdString()}}).value);
        QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("1"), 0, patterned(10).left(4)).value);

        const auto dataDir = link->folder.path();
        const auto phoneId = link->phone->me().id;
        link->pc.reset();
        QFile journal(dataDir + QStringLiteral("/landing.journal"));
        QVERIFY(journal.open(QIODevice::Append));
        journal.write("{\"k\": \"cut sh"); // a crash in the middle of a line
        journal.close();
        Dorvo restarted(testConfig(dataDir));
        QCoro::waitFor(restarted.start());
        QVERIFY(restarted.ready);
        const auto phone = restarted.peers().at(phoneId);

        const auto offsets = settle(restarted.incomingOffer(phone, offer(QStringLiteral("t"), {{"a.txt", 10}, {"b.txt", 10}})));
        QCOMPARE(offsets.value->dump(), std::string("{\"offsets\":{\"0\":10,\"1\":4}}"));
        QVERIFY(settle(restarted.incomingDone(phone, QStringLiteral("t"), QStringLiteral("0"), QStringLiteral("any"))).value);
        QCOMPARE(QDir(restarted.inbox->dir()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
        QCOMPARE(restarted.transfers().front()->state, TransferState::sending);
    }

    // The landing's disk work goes wrong in each of its steps, each after the one before held:
    // the parts folder is gone before an upload (made again), the journal cannot take the
    // file's entry (the file does not land and its part file stays for the next confirm), and
    // the confirm then lands the file once.
    void theLandingsStepsFailSafely()
    {
        auto link = startLink();
        const auto bytes = patterned(70000);
        const auto sha = sha256Hex(bytes).toStdString();
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"a.bin", bytes.size()}})).value);
        QVERIFY(QDir(link->pc->inbox->partsDir()).removeRecursively());
        const auto uploaded = upload(*link, QStringLiteral("t"), QStringLiteral("0"), 0, bytes);
        QVERIFY2(uploaded.value, uploaded.describe().constData());
        QCOMPARE((*uploaded.value)["bytes"].get<qint64>(), bytes.size());

        const auto journal = link->folder.filePath(QStringLiteral("landing.journal"));
        QFile::remove(journal);
        QVERIFY(QDir().mkpath(journal)); // a folder where the journal's file should be
        const auto refused = call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha}});
        QVERIFY(!refused.value);
        QVERIFY(!QFile::exists(link->inbox() + QStringLiteral("/a.bin")));
        QVERIFY(QFile::exists(link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"))));

        QVERIFY(QDir(journal).removeRecursively());
        const auto confirmed = call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha}});
        QVERIFY2(confirmed.value, confirmed.describe().constData());
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/a.bin")), bytes);
        QCOMPARE(QDir(link->inbox()).entryList(QDir::Files), QStringList{QStringLiteral("a.bin")});
        QVERIFY(LandingJournal(journal).contains(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0")));
    }

    // The disk fills during an upload: the phone hears so (507 and words it can show), the row
    // says so, listeners hear it, and the part file is kept, so the file goes on once there is room.
    void aFullDiskIsToldAndResumedFrom()
    {
        auto link = startLink();
        SmallDisk disk(link->inbox(), "2m");
        if (!disk.mounted)
            QSKIP("mounting a 2 MiB tmpfs needs root or CAP_SYS_ADMIN here; the full-disk case is left untested");
        QSignalSpy events(link->pc.get(), &Dorvo::published);
        const auto whole = patterned(3 * 1024 * 1024);
        const auto body = offer(QStringLiteral("full"), {{"big.bin", whole.size()}});
        QVERIFY(call(*link, "/v1/offer", body).value);

        const auto refused = upload(*link, QStringLiteral("full"), QStringLiteral("0"), 0, whole);
        const auto error = refused.errorAs<DorvoException>();
        QVERIFY2(error, refused.describe().constData());
        QCOMPARE(error->status(), std::optional(507));
        QCOMPARE(error->message(), QStringLiteral("The computer's disk is full"));
        const auto transfer = link->pc->transferList().findIncoming(link->phone->me().id, QStringLiteral("full"));
        QCOMPARE(transfer->state, TransferState::retrying);
        QCOMPARE(transfer->error, std::optional(QStringLiteral("The computer's disk is full")));
        QTRY_VERIFY(std::any_of(events.begin(), events.end(), [](const QList<QVariant>& event) {
            return bool(std::dynamic_pointer_cast<const DiskFull>(event[0].value<DorvoEventPtr>()));
        }));
        const auto part = link->pc->inbox->part(link->phone->me().id, QStringLiteral("full"), QStringLiteral("0"));
        const auto held = QFileInfo(part).size();
        QVERIFY2(held > 0 && held < whole.size(), qPrintable(QString::number(held)));
        QVERIFY(contentsOf(part) == whole.left(held));

        QVERIFY(disk.grow("16m"));
        const auto offered = call(*link, "/v1/offer", body);
        QVERIFY2(offered.value, offered.describe().constData());
        QCOMPARE((*offered.value)["offsets"]["0"].get<qint64>(), held);
        const auto rest = upload(*link, QStringLiteral("full"), QStringLiteral("0"), held, whole.mid(held));
        QVERIFY2(rest.value, rest.describe().constData());
        QCOMPARE(transfer->error, std::nullopt);
        QVERIFY(call(*link, "/v1/done", Json{{"transferId", "full"}, {"fileId", "0"}, {"sha256", sha256Hex(whole).toStdString()}}).value);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/big.bin")), whole);
    }

    // A folder that stops taking files after the offer (no longer shared, or browsing turned off)
    // gets none of them: they land in the inbox, and the log says so.
    void aDestinationThatStoppedTakingFilesSendsThemToTheInbox_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inFolder");
        QTest::newRow("still shared") << QString() << true;
        QTest::newRow("no longer shared") << QStringLiteral("unshare") << false;
        QTest::newRow("browsing turned off") << QStringLiteral("browse off") << false;
    }
    void aDestinationThatStoppedTakingFilesSendsThemToTheInbox()
    {
        QFETCH(QString, change);
        QFETCH(bool, inFolder);
        auto linked = startLink();
        auto& link = *linked;
        QTemporaryDir shared;
        SharedRoots roots;
        roots.restore(true, QStringList{shared.path()});
        link.pc->sharedRoots = &roots;
        auto body = offer(QStringLiteral("d"), {{"a.txt", 5}});
        body["dest"] = Json{{"r", SharedRoots::placeIdOf(shared.path()).toStdString()}, {"p", ""}};
        const auto offered = call(link, "/v1/offer", body);
        QVERIFY2(offered.value, offered.describe().constData());
        QVERIFY(upload(link, QStringLiteral("d"), QStringLiteral("0"), 0, "hello").value);
        if (change == QLatin1String("unshare"))
            roots.removeFolder(shared.path());
        else if (change == QLatin1String("browse off"))
            roots.setBrowseEnabled(false);

        LogCapture log;
        QVERIFY(call(link, "/v1/done", Json{{"transferId", "d"}, {"fileId", "0"}, {"sha256", sha256Hex("hello").toStdString()}}).value);
        const auto inShared = shared.filePath(QStringLiteral("a.txt"));
        const auto inInbox = link.inbox() + QStringLiteral("/a.txt");
        QCOMPARE(contentsOf(inFolder ? inShared : inInbox), QByteArray("hello"));
        QVERIFY(!QFile::exists(inFolder ? inInbox : inShared));
        const auto told = std::any_of(log.lines().begin(), log.lines().end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("Dorvo: ")) && line.endsWith(QStringLiteral(" no longer takes files; a.txt lands in the inbox"));
        });
        QCOMPARE(told, !inFolder);
    }

    void uploadCutOffResumesFromTheFlushedLength()
    {
        auto link = startLink();
        const auto whole = patterned(3 * 1024 * 1024);
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"big.bin", whole.size()}})).value);

        // The sender goes quiet after 2.5 MiB and its connection is then cut: only whole flushes
        // of at least 1 MiB stay in the part file.
        StallingBody shortBody(whole.left(5 * 512 * 1024));
        AbortUpload cutOff;
        auto cutting = link->phone->controller().client->upload(
            *link->phone->pc(), &shortBody, whole.size(), [&](AbortUpload abort) { cutOff = abort; },
            dataQuery(QStringLiteral("t"), QStringLiteral("0"), 0));
        const auto part = link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"));
        QTRY_VERIFY(QFileInfo(part).size() >= 1024 * 1024);
        cutOff();
        QVERIFY(settle(std::move(cutting)).error);
        QTest::qWait(100); // the PC notices the cut and finishes a flush it may be in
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
        const auto part = link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"));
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

    // The declared length is checked against what the file still lacks without any sum that
    // could wrap around.
    void declaredLengthsBeyondTheFileAreTooMuchData_data()
    {
        QTest::addColumn<QByteArray>("contentLength");
        QTest::newRow("one more than the file") << QByteArray("11");
        QTest::newRow("2^63") << QByteArray("9223372036854775808");
        QTest::newRow("2^64-1") << QByteArray("18446744073709551615");
    }

    void declaredLengthsBeyondTheFileAreTooMuchData()
    {
        QFETCH(QByteArray, contentLength);
        auto link = startLink();
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"a.bin", 10}})).value);
        RawUpload put(*link);
        QVERIFY(put.encrypted());
        put.sendHead(QStringLiteral("t"), QStringLiteral("0"), 0, contentLength);
        put.send(patterned(64));
        const auto reply = put.reply();
        QVERIFY2(reply, put.received.constData());
        QCOMPARE(reply->status, 400);
        QCOMPARE(reply->body, QByteArray(R"({"error":"Too much data"})"));
        QCOMPARE(QFileInfo(link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"))).size(), 0);
    }

    // A running upload stalls; two newer ones of the same file arrive together. The last one
    // stops the one before it even while that one still waits for the first: only one of them
    // ever writes, and the file lands whole.
    void threeUploadsOfAFileLeaveOneWriter()
    {
        auto link = startLink();
        const qint64 mib = 1024 * 1024;
        const auto whole = patterned(3 * mib);
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"raced.bin", whole.size()}})).value);
        const auto part = link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"));

        RawUpload first(*link);
        QVERIFY(first.encrypted());
        first.sendHead(QStringLiteral("t"), QStringLiteral("0"), 0, QByteArray::number(whole.size()));
        first.send(whole.left(3 * mib / 2));
        QTRY_VERIFY(QFileInfo(part).size() >= mib);
        const auto held = QFileInfo(part).size();

        RawUpload second(*link);
        RawUpload third(*link);
        QVERIFY(second.encrypted() && third.encrypted());
        // Both requests reach the server in the same turn of its loop.
        const auto sent = held + 3 * mib / 2;
        for (auto* upload : {&second, &third}) {
            upload->sendHead(QStringLiteral("t"), QStringLiteral("0"), held, QByteArray::number(whole.size() - held));
            upload->send(whole.mid(held, sent - held));
        }
        QCOMPARE(first.reply().value_or(HttpReply{}).body, QByteArray(R"({"error":"interrupted"})"));
        QCOMPARE(second.reply().value_or(HttpReply{}).body, QByteArray(R"({"error":"interrupted"})"));
        // The third flushes what it got; nobody else appends, so the part file stays a prefix.
        QTRY_VERIFY(QFileInfo(part).size() >= held + mib);
        QTest::qWait(200);
        QCOMPARE(contentsOf(part), whole.left(QFileInfo(part).size()));

        third.send(whole.mid(sent));
        const auto thirdReply = third.reply();
        QVERIFY2(thirdReply, third.received.constData());
        QCOMPARE(thirdReply->body, QByteArray(R"({"bytes":3145728})"));
        QVERIFY(call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha256Hex(whole).toStdString()}}).value);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/raced.bin")), whole);
    }

    // Transfer ids are each sender's own: two phones may pick the same one.
    void twoPhonesWithOneTransferIdKeepTheirFilesApart()
    {
        auto link = startLink();
        FakePhone other(QStringLiteral("Galaxy"));
        QCoro::waitFor(other.start());
        QVERIFY(settle(other.pair(link->pc->pairingCode())).value);
        const auto mine = patterned(10, 'a');
        const auto theirs = patterned(10, 'k');

        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"mine.bin", 10}})).value);
        QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("0"), 0, mine.left(4)).value);
        const auto theirOffer = settle(other.call(QStringLiteral("POST"), QStringLiteral("/v1/offer"),
                                                  offer(QStringLiteral("t"), {{"theirs.bin", 10}})));
        QCOMPARE(theirOffer.value->dump(), std::string("{\"offsets\":{\"0\":0}}"));
        QBuffer theirBody;
        theirBody.setData(theirs);
        theirBody.open(QIODevice::ReadOnly);
        QVERIFY(settle(other.controller().client->upload(*other.pc(), &theirBody, 10, {},
                                                         dataQuery(QStringLiteral("t"), QStringLiteral("0"), 0))).value);
        QVERIFY(settle(other.call(QStringLiteral("POST"), QStringLiteral("/v1/done"),
                                  Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha256Hex(theirs).toStdString()}}))
                    .value);

        QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("0"), 4, mine.mid(4)).value);
        QVERIFY(call(*link, "/v1/done", Json{{"transferId", "t"}, {"fileId", "0"}, {"sha256", sha256Hex(mine).toStdString()}}).value);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/mine.bin")), mine);
        QCOMPARE(contentsOf(link->inbox() + QStringLiteral("/theirs.bin")), theirs);
    }

    // The part file is a pipe nobody reads yet, so writing to it blocks: the server still
    // answers other requests meanwhile, because disk work runs off its loop.
    void aBlockedDiskWriteLeavesTheServerAnswering()
    {
        auto link = startLink();
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"slow.bin", 4}})).value);
        const auto part = link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"));
        QVERIFY(mkfifo(QFile::encodeName(part).constData(), 0600) == 0);
        std::atomic<bool> release = false;
        std::atomic<bool> released = false;
        std::thread reader([&] {
            // Bounded: a loop that blocks is let go after a while, and the test then fails.
            for (int i = 0; i < 100 && !release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            released = true;
            const int pipe = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_NONBLOCK);
            char bytes[16];
            for (int i = 0, got = 0; pipe >= 0 && got < 4 && i < 200; ++i) {
                const auto n = ::read(pipe, bytes, sizeof bytes);
                got += n > 0 ? int(n) : 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (pipe >= 0)
                ::close(pipe);
        });

        QBuffer body;
        body.setData("abcd");
        body.open(QIODevice::ReadOnly);
        auto writing = link->phone->controller().client->upload(*link->phone->pc(), &body, 4, {},
                                                                 dataQuery(QStringLiteral("t"), QStringLiteral("0"), 0));
        QTest::qWait(100); // the upload reaches the pipe
        const auto greeting = call(*link, "/v1/hello", Json::object());
        const bool answeredWhileBlocked = !released;
        release = true;
        const auto written = settle(std::move(writing));
        reader.join();
        QVERIFY2(greeting.value, greeting.describe().constData());
        QVERIFY(answeredWhileBlocked);
        QVERIFY2(written.value, written.describe().constData());
    }

    // A cancel that comes while a file's bytes are still arriving: the upload runs to its end,
    // yet no part file of the cancelled transfer stays behind.
    void aCancelDuringAnUploadLeavesNoPartFile_data()
    {
        QTest::addColumn<bool>("byPhone");
        QTest::newRow("cancelled on the PC") << false;
        QTest::newRow("cancelled by the phone") << true;
    }

    void aCancelDuringAnUploadLeavesNoPartFile()
    {
        QFETCH(bool, byPhone);
        auto link = startLink();
        const auto bytes = patterned(64 * 1024);
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"small.bin", bytes.size()}})).value);
        RawUpload put(*link);
        QVERIFY(put.encrypted());
        put.sendHead(QStringLiteral("t"), QStringLiteral("0"), 0, QByteArray::number(bytes.size()));
        put.send(bytes.left(1000));
        QTest::qWait(100); // the server is reading the body
        if (byPhone)
            QVERIFY(call(*link, "/v1/cancel", Json{{"transferId", "t"}}).value);
        else
            link->pc->cancel(link->pc->transfers().front());
        put.send(bytes.mid(1000));
        const auto reply = put.reply();
        QVERIFY2(reply, put.received.constData());
        QVERIFY(!QFile::exists(link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"))));
        QCOMPARE(statusOf(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"small.bin", bytes.size()}}))), 410);
    }

    // The user cancels while the confirm of a file is under way. The cancel wins: the confirm
    // gets 410, the transfer stays cancelled and refuses later offers. A file the confirm had
    // already moved into place stays there.
    void aCancelDuringAConfirmWins_data()
    {
        QTest::addColumn<bool>("whileLanding");
        QTest::newRow("while hashing") << false;
        QTest::newRow("while landing") << true;
    }

    void aCancelDuringAConfirmWins()
    {
        QFETCH(bool, whileLanding);
        auto link = startLink();
        // Large enough that reading it again takes longer than reaching the wait for it.
        const auto bytes = patterned(8 * 1024 * 1024);
        QVERIFY(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"late.bin", bytes.size()}})).value);
        const auto part = link->pc->inbox->part(link->phone->me().id, QStringLiteral("t"), QStringLiteral("0"));
        if (whileLanding) { // the running digest saw every byte: the confirm goes straight to landing
            QVERIFY(upload(*link, QStringLiteral("t"), QStringLiteral("0"), 0, bytes).value);
        } else { // written behind the upload's back: the confirm reads the file on a worker
            QFile file(part);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        auto confirming = link->pc->incomingDone(link->phoneOnPc(), QStringLiteral("t"), QStringLiteral("0"),
                                                 sha256Hex(bytes));
        link->pc->cancel(link->pc->transfers().front());
        const auto confirmed = settle(std::move(confirming));
        QCOMPARE(statusOf(confirmed), 410);
        QCOMPARE(link->pc->transfers().front()->state, TransferState::cancelled);
        QCOMPARE(statusOf(call(*link, "/v1/offer", offer(QStringLiteral("t"), {{"late.bin", bytes.size()}}))), 410);
        QCOMPARE(QFile::exists(link->inbox() + QStringLiteral("/late.bin")), whileLanding);
        QVERIFY(!QFile::exists(part));
    }

    void pcSendsToThePhoneThroughAnOutage()
    {
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        const auto realPort = phone->port;
        phone->port = 1; // nobody answers there
        const auto bytes = patterned(200'000);
        auto transfer = link->pc->send(phone, {sourceOf(link->files.path(), QStringLiteral("clip.mov"), bytes)});
        QCOMPARE(firstRetry(*link->pc, transfer), std::optional<QString>(QStringLiteral("Connection dropped — retrying")));
        phone->port = realPort;
        QTRY_COMPARE_WITH_TIMEOUT(transfer->state, TransferState::done, 20000);
        QCOMPARE(contentsOf(link->phone->controller().inbox->dir() + QStringLiteral("/clip.mov")), bytes);
        QVERIFY(link->pc->landed().front()->out);
        QCOMPARE(link->pc->landed().front()->from, QStringLiteral("Pixel"));
        QVERIFY(!link->pc->landed().front()->path);
    }

    // The PC sends a file's confirm while the next file uploads. The phone refuses the first
    // confirm (its journal cannot take the entry) once the second file's bytes came: the send
    // starts again from a new offer that finds both files whole, and each lands once.
    void aConfirmRefusedWhileTheNextFileUploadsIsRetried()
    {
        auto link = startLink();
        auto& phone = link->phone->controller();
        const auto journal = phone.home() + QStringLiteral("/landing.journal");
        QFile::remove(journal);
        QVERIFY(QDir().mkpath(journal)); // a folder where the journal's file should be
        const auto first = patterned(300'000);
        const auto second = patterned(200'000).toBase64();
        auto transfer = link->pc->send(link->phoneOnPc(),
                                       {sourceOf(link->files.path(), QStringLiteral("a.bin"), first),
                                        sourceOf(link->files.path(), QStringLiteral("b.bin"), second)});
        const auto journalBack = [&] { QVERIFY(QDir(journal).removeRecursively()); };
        QVERIFY(firstRetry(*link->pc, transfer, journalBack));
        QTRY_COMPARE_WITH_TIMEOUT(transfer->state, TransferState::done, 20000);

        const QList<QByteArray> firstAttempt{"POST /v1/offer", "PUT /v1/data", "POST /v1/done", "PUT /v1/data",
                                             "POST /v1/offer"};
        QList<QByteArray> sending; // the greeting before the new offer left out
        std::copy_if(link->phone->received.begin(), link->phone->received.end(), std::back_inserter(sending),
                     [](const QByteArray& request) { return request != "POST /v1/hello"; });
        QCOMPARE(sending.mid(0, firstAttempt.size()), firstAttempt);
        QCOMPARE(link->phone->receivedCount("PUT /v1/data"), 2); // the new offer found both whole
        QCOMPARE(contentsOf(phone.inbox->dir() + QStringLiteral("/a.bin")), first);
        QCOMPARE(contentsOf(phone.inbox->dir() + QStringLiteral("/b.bin")), second);
        QCOMPARE(QDir(phone.inbox->dir()).entryList(QDir::Files).size(), 2);
    }

    // The phone stopped serving and greeting: once its last contact is 14 s old it shows as
    // offline, and a send to it says that it waits for the phone, then ends as a failure that
    // names the phone instead of retrying on.
    void aSendToAPhoneThatStoppedEndsVisibly()
    {
        using namespace std::chrono_literals;
        auto link = startLink();
        const auto phone = link->phoneOnPc();
        link->phone.reset(); // nothing listens at its address any more
        const auto seen = phone->lastSeen;
        QVERIFY(!settle(link->pc->hello(phone)).value.value_or(true));
        QVERIFY(phone->lastSeen == seen);
        QSignalSpy changed(link->pc.get(), &Dorvo::changed);
        phone->lastSeen = now() - 15s; // its last greeting
        QTRY_VERIFY(!changed.isEmpty()); // the tick tells the screens
        QVERIFY(!phone->online());

        QSignalSpy events(link->pc.get(), &Dorvo::published);
        auto transfer = link->pc->send(phone, {sourceOf(link->files.path(), QStringLiteral("a.txt"), "abc")});
        QCOMPARE(firstRetry(*link->pc, transfer), std::optional<QString>(QStringLiteral("Pixel is not answering — waiting for it")));
        QTRY_COMPARE_WITH_TIMEOUT(transfer->state, TransferState::failed, 20000);
        QCOMPARE(transfer->error, std::optional<QString>(QStringLiteral("Pixel could not be reached")));
        QTRY_VERIFY(std::any_of(events.begin(), events.end(), [](const QList<QVariant>& event) {
            return std::dynamic_pointer_cast<const TransferFinished>(event.at(0).value<DorvoEventPtr>()) != nullptr;
        }));
        QVERIFY(link->pc->landed().empty());
    }

    // A file was chosen, then went or became unreadable before the send reached it: the send
    // ends at once naming it (no retries that end up blaming the phone), what went before it
    // stays landed, and the phone stops waiting for the rest.
    void aFileThatCannotBeReadIsNamed_data()
    {
        QTest::addColumn<QString>("mishap");
        QTest::newRow("removed") << QStringLiteral("removed");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("a folder in its place") << QStringLiteral("folder");
    }

    void aFileThatCannotBeReadIsNamed()
    {
        QFETCH(QString, mishap);
        auto link = startLink();
        const auto path = link->files.path() + QStringLiteral("/b.txt");
        auto first = sourceOf(link->files.path(), QStringLiteral("a.txt"), "abc");
        auto chosen = sourceOf(link->files.path(), QStringLiteral("b.txt"), "def");
        if (mishap == QLatin1String("removed")) {
            QVERIFY(QFile::remove(path));
        } else if (mishap == QLatin1String("unreadable")) {
            QVERIFY(QFile::setPermissions(path, {}));
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("this user reads files whatever their permissions");
        } else {
            QVERIFY(QFile::remove(path) && QDir().mkdir(path));
        }
        auto transfer = link->pc->send(link->phoneOnPc(), {std::move(first), std::move(chosen)});
        QTRY_VERIFY_WITH_TIMEOUT(transfer->state == TransferState::failed, 20000);
        QCOMPARE(transfer->error.value_or(QStringLiteral("no words")), QStringLiteral("b.txt could not be read"));
        QCOMPARE(link->phone->receivedCount("POST /v1/offer"), 1);
        QCOMPARE(contentsOf(link->phone->controller().inbox->dir() + QStringLiteral("/a.txt")), QByteArray("abc"));
        const auto& received = link->phone->controller().transfers();
        QCOMPARE(received.size(), size_t(1));
        QTRY_COMPARE(received.front()->state, TransferState::cancelled);
    }

    // The source's size was taken when it was offered; the file then changed on disk.
    void aFileThatChangedSizeWhileSendingIsReported_data()
    {
        QTest::addColumn<qint64>("offeredSize");
        QTest::newRow("shrunk") << qint64(300'000);
        QTest::newRow("grew") << qint64(100'000);
    }

    void aFileThatChangedSizeWhileSendingIsReported()
    {
        QFETCH(qint64, offeredSize);
        auto link = startLink();
        const auto path = link->files.path() + QStringLiteral("/clip.mov");
        sourceOf(link->files.path(), QStringLiteral("clip.mov"), patterned(200'000));
        auto transfer = link->pc->send(link->phoneOnPc(), {fileSource(path, QStringLiteral("clip.mov"), offeredSize)});
        // Back at its offered size, the file goes through on the next attempt.
        const auto putBack = [&] { sourceOf(link->files.path(), QStringLiteral("clip.mov"), patterned(offeredSize)); };
        QCOMPARE(firstRetry(*link->pc, transfer, putBack), std::optional<QString>(QStringLiteral("clip.mov changed while sending")));
        QTRY_COMPARE_WITH_TIMEOUT(transfer->state, TransferState::done, 20000);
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
        QVERIFY(firstRetry(*link->pc, transfer));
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
