// The client side of a phone's shared folders, against the fake phone over HTTPS on loopback:
// every route, and the thumbnails' cache, shared fetches and slots.

#include "core/base/dorvo_exception.h"
#include "core/files/remote_files.h"
#include "core/files/remote_thumbs.h"
#include "support/browsing.h"

#include <QtTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// The world starts once for the whole run, so the phone's files persist between tests. init gives
// each test a fresh thumbnail cache and an empty request log, so counts such as fetches() and
// thumbsAsked belong to that test alone.
class RemoteFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Browsing> _world;
    // RemoteFiles holds this cache by reference, so no RemoteFiles may outlive the test that made
    // it.
    std::unique_ptr<RemoteThumbs> _thumbs;

    FakePhone& phone() { return *_world->link->phone; }
    // Each call makes a new RemoteFiles, and all of them share _thumbs. A test that changes
    // thumbTimeout keeps one object instead of calling again.
    RemoteFiles files() { return RemoteFiles(*_world->link->pc->client, _world->phoneOnPc(), *_thumbs); }
    // Size is part of the thumbnail key, so picture(0), picture(1) and so on are distinct cache
    // entries for the one file pic.png.
    RemoteEntry picture(qint64 size = 1) const
    {
        return entryOf(_world->phonePlace, QStringLiteral("pic.png"), false, size);
    }

private Q_SLOTS:
    void initTestCase()
    {
        _world = startBrowsing();
        QVERIFY(_world->phoneOnPc());
        QVERIFY(writePicture(_world->onPhone(QStringLiteral("pic.png"))));
        QVERIFY(writeFile(_world->onPhone(QStringLiteral("notes.txt")), "notes"));
        // x.jpg holds text, not image data; it only serves the nested listing.
        QVERIFY(writeFile(_world->onPhone(QStringLiteral("Camera/2024/x.jpg")), "not really a picture"));
    }

    void init()
    {
        _thumbs = std::make_unique<RemoteThumbs>();
        // Answers that a previous test left held are let go before this test counts anything.
        phone().releaseThumbs();
        phone().thumbsAsked.clear();
    }

    void cleanupTestCase() { _world.reset(); }

    // ---- Browsing ----

    void rootsGiveIdAndNameOnly()
    {
        const auto roots = settle(files().roots());
        QVERIFY2(!roots.error, roots.describe().constData());
        // The phone's inbox first, then its shared folder.
        QCOMPARE(roots.value->size(), size_t(2));
        QCOMPARE(roots.value->front().id, QStringLiteral("dorvo"));
        QCOMPARE(roots.value->back().id, _world->phonePlace);
        QCOMPARE(roots.value->back().name, QFileInfo(_world->phoneFolder.path()).fileName());
        for (const auto& root : *roots.value)
            QCOMPARE(root.path, QString());
    }

    void listKeepsThePhonesOrder()
    {
        // An empty path lists the place's top, and Camera, a folder, comes first.
        const auto top = settle(files().list(_world->phonePlace, QString()));
        QVERIFY2(!top.error, top.describe().constData());
        QCOMPARE(namesOf(*top.value), (QStringList{u"Camera"_s, u"notes.txt"_s, u"pic.png"_s}));
        const auto deep = settle(files().list(_world->phonePlace, QStringLiteral("Camera/2024")));
        QCOMPARE(namesOf(*deep.value), QStringList{u"x.jpg"_s});
        QCOMPARE(deep.value->front().parent(), QStringLiteral("Camera/2024"));
    }

    void listOfAGoneFolderIsThePhonesRefusal()
    {
        const auto gone = settle(files().list(_world->phonePlace, QStringLiteral("nowhere")));
        // The phone's 404 arrives as an error carrying the status, not as an empty list.
        const auto refusal = gone.errorAs<DorvoException>();
        QVERIFY(refusal);
        QCOMPARE(refusal->status(), std::optional(404));
    }

    void searchIsCompleteWhenThePhoneSaysSo()
    {
        const auto found = settle(files().search(QStringLiteral("notes")));
        QVERIFY2(!found.error, found.describe().constData());
        QCOMPARE(namesOf(found.value->entries), QStringList{u"notes.txt"_s});
        QVERIFY(found.value->complete);
    }

    // ---- Changes ----

    void changesReachThePhone()
    {
        // Each step uses what the previous one left. Made is created, a.txt is renamed b.txt and
        // copied into Made, the top b.txt is deleted, and Made/b.txt is moved back. Finally b.txt
        // and Made are deleted together, leaving the folder as initTestCase made it.
        const auto place = _world->phonePlace;
        const auto made = settle(files().mkdir(place, QString(), QStringLiteral("Made")));
        QVERIFY2(!made.error, made.describe().constData());
        // The new entry sits one level deeper, hence value()->value(). Its path is relative to the
        // place.
        QVERIFY(made.value->value().folder);
        QCOMPARE(made.value->value().path, QStringLiteral("Made"));

        QVERIFY(writeFile(_world->onPhone(QStringLiteral("a.txt")), "a"));
        const auto renamed = settle(files().rename(entryOf(place, QStringLiteral("a.txt")), QStringLiteral("b.txt")));
        QVERIFY2(!renamed.error, renamed.describe().constData());
        QCOMPARE(renamed.value->value().path, QStringLiteral("b.txt"));

        const auto b = std::vector{entryOf(place, QStringLiteral("b.txt"))};
        // A copy leaves the original in place, so both files must exist.
        QVERIFY(settle(finished(files().copy(b, place, QStringLiteral("Made")))).value);
        QVERIFY(QFile::exists(_world->onPhone(QStringLiteral("Made/b.txt"))));
        QVERIFY(QFile::exists(_world->onPhone(QStringLiteral("b.txt"))));

        QVERIFY(settle(finished(files().deleteItems(b))).value);
        QVERIFY(!QFile::exists(_world->onPhone(QStringLiteral("b.txt"))));

        const auto copied = std::vector{entryOf(place, QStringLiteral("Made/b.txt"))};
        QVERIFY(settle(finished(files().move(copied, place, QString()))).value);
        QVERIFY(QFile::exists(_world->onPhone(QStringLiteral("b.txt"))));
        QVERIFY(!QFile::exists(_world->onPhone(QStringLiteral("Made/b.txt"))));
        QVERIFY(settle(finished(files().deleteItems({entryOf(place, QStringLiteral("b.txt")),
                                                     entryOf(place, QStringLiteral("Made"))})))
                    .value);
    }

    void pullSendsDestinationOnlyWhenGiven_data()
    {
        QTest::addColumn<bool>("withDestination");
        QTest::newRow("no destination") << false;
        QTest::newRow("a folder of this PC") << true;
    }

    // The "dest" key appears only when a destination is given, and its empty path means the top of
    // the PC's place. A missing pull body becomes a null Json, which never equals the expected
    // object.
    void pullSendsDestinationOnlyWhenGiven()
    {
        QFETCH(bool, withDestination);
        const auto items = std::vector{entryOf(_world->phonePlace, QStringLiteral("notes.txt"), false, 5)};
        std::optional<DropFolder> dest;
        if (withDestination)
            dest = DropFolder{_world->pcPlace, QString()};
        const auto pulled = settle(files().pull(items, dest));
        QVERIFY2(!pulled.error, pulled.describe().constData());
        QVERIFY(!pulled.value->isEmpty());

        Json expected{{"items", Json::array({Json{{"r", _world->phonePlace.toStdString()}, {"p", "notes.txt"}}})}};
        if (withDestination)
            expected["dest"] = Json{{"r", _world->pcPlace.toStdString()}, {"p", ""}};
        QCOMPARE_JSON(phone().lastPullBody.value_or(Json()), expected);

        // Without a destination the file lands in the link's inbox. It arrives after the pull has
        // been answered, so the check retries for up to 10 s.
        const auto landed = withDestination ? _world->onPc(QStringLiteral("notes.txt"))
                                            : _world->link->inbox() + QStringLiteral("/notes.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(landed), 10000);
        QCOMPARE(readFile(landed), QByteArray("notes"));
    }

    // ---- Thumbnails ----

    void thumbKey_data()
    {
        // The key joins peer, place/path, size, modified milliseconds (or null) and edge with
        // bars. Changing only the size from 10 to 11 changes the key.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<std::optional<qint64>>("modifiedMs");
        QTest::addColumn<QString>("key");
        const std::optional<qint64> noTime;
        QTest::newRow("no time") << qint64(10) << noTime << u"ph|r1/a/b.jpg|10|null|256"_s;
        QTest::newRow("other size") << qint64(11) << noTime << u"ph|r1/a/b.jpg|11|null|256"_s;
        QTest::newRow("a time") << qint64(10) << std::optional<qint64>(1700000000123)
                                << u"ph|r1/a/b.jpg|10|1700000000123|256"_s;
    }

    void thumbKey()
    {
        QFETCH(qint64, size);
        QFETCH(std::optional<qint64>, modifiedMs);
        QFETCH(QString, key);
        std::optional<Time> modified;
        if (modifiedMs)
            modified = Time(std::chrono::milliseconds(*modifiedMs));
        const auto entry = entryOf(u"r1"_s, u"a/b.jpg"_s, false, size, modified);
        QCOMPARE(RemoteFiles::thumbKey(u"ph"_s, entry, 256), key);
    }

    // Both tasks start before either is awaited, so the second joins the first while it is in
    // flight. The result is one request, one fetch and the same bytes for both.
    void twoCellsAskingTheSameThumbMakeOneRequest()
    {
        auto remote = files();
        auto first = remote.thumb(picture(), 256);
        auto second = remote.thumb(picture(), 256);
        const auto a = settle(std::move(first));
        const auto b = settle(std::move(second));
        QVERIFY(a.value && *a.value);
        QVERIFY(b.value && *b.value);
        QCOMPARE(**a.value, **b.value);
        QVERIFY(!QImage::fromData(**a.value).isNull());
        QCOMPARE(phone().thumbsAsked.size(), 1);
        QCOMPARE(_thumbs->fetches(), 1);
        QCOMPARE(_thumbs->inflight(), 0);
    }

    void theNewestThumbEvictsTheLeastRecentlyUsed()
    {
        // With a cacheLimit of N, sizes 0 to N-1 fill the cache. Reading 0 again is a hit that
        // makes it the newest, so adding size N evicts size 1 while 0 and 2 stay, after N+1
        // requests in all. value_or turns an error into an empty result, which fails the check.
        auto remote = files();
        // Distinct sizes make distinct keys for the same picture.
        for (int size = 0; size < RemoteThumbs::cacheLimit; ++size)
            QVERIFY(settle(remote.thumb(picture(size), 64)).value.value_or(std::nullopt));
        QCOMPARE(_thumbs->cached(), RemoteThumbs::cacheLimit);
        // Reading the oldest again makes it the newest, without a request.
        QVERIFY(settle(remote.thumb(picture(0), 64)).value.value_or(std::nullopt));
        QCOMPARE(_thumbs->fetches(), RemoteThumbs::cacheLimit);

        QVERIFY(settle(remote.thumb(picture(RemoteThumbs::cacheLimit), 64)).value.value_or(std::nullopt));
        const auto peerId = _world->phoneOnPc()->id;
        QCOMPARE(_thumbs->cached(), RemoteThumbs::cacheLimit);
        QVERIFY(_thumbs->holds(RemoteFiles::thumbKey(peerId, picture(0), 64)));
        QVERIFY(!_thumbs->holds(RemoteFiles::thumbKey(peerId, picture(1), 64)));
        QVERIFY(_thumbs->holds(RemoteFiles::thumbKey(peerId, picture(2), 64)));
        QCOMPARE(phone().thumbsAsked.size(), RemoteThumbs::cacheLimit + 1);
    }

    // Thumbnails of up to 2 MiB each would make 500 of them a gigabyte: the cache counts bytes too.
    void theCacheHoldsAtMostItsBytes()
    {
        // get() is called on the cache directly, and fetchBig answers without the phone.
        const QByteArray big(1024 * 1024, 'p');
        const auto fetchBig = [&big]() -> QCoro::Task<QByteArray> { co_return big; };
        // The loop fetches eight more entries than fit. With room for L whole MiB, keys 0 to L+7
        // are fetched, 0 to 7 are evicted and 8 to L+7 remain.
        const int count = int(RemoteThumbs::cacheBytesLimit / big.size()) + 8;
        for (int i = 0; i < count; ++i)
            QVERIFY(settle(_thumbs->get(QString::number(i), fetchBig)).value.value_or(std::nullopt));
        QCOMPARE(_thumbs->cachedBytes(), RemoteThumbs::cacheBytesLimit);
        QCOMPARE(_thumbs->cached(), int(RemoteThumbs::cacheBytesLimit / big.size()));
        QVERIFY(!_thumbs->holds(QStringLiteral("7")));
        QVERIFY(_thumbs->holds(QStringLiteral("8")));
        QVERIFY(_thumbs->holds(QString::number(count - 1)));
    }

    // A 415 or 404 answer is remembered as "no thumbnail"; a time-out is not.
    void onlyNoThumbAnswersAreRemembered_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("timesOut");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("415, no preview for this file") << QStringLiteral("notes.txt") << false << true;
        QTest::newRow("404, gone") << QStringLiteral("gone.jpg") << false << true;
        QTest::newRow("time-out") << QStringLiteral("pic.png") << true << false;
    }

    void onlyNoThumbAnswersAreRemembered()
    {
        QFETCH(QString, path);
        QFETCH(bool, timesOut);
        QFETCH(bool, remembered);
        auto remote = files();
        // The time-out is short so the held pic.png request gives up quickly. Every row's first
        // answer is then empty, not an error.
        remote.thumbTimeout = 300ms;
        if (timesOut)
            phone().holdThumbs();
        const auto entry = entryOf(_world->phonePlace, path, false, 5);
        const auto first = settle(remote.thumb(entry, 256));
        QVERIFY(!first.error);
        QCOMPARE(*first.value, std::nullopt);
        phone().releaseThumbs();

        const auto again = settle(remote.thumb(entry, 256));
        QVERIFY(!again.error);
        // Remembered rows are served from the cache, with one request in all. The time-out row
        // asks again and, now released, gets the picture.
        QCOMPARE(_thumbs->knowsNoThumb(RemoteFiles::thumbKey(_world->phoneOnPc()->id, entry, 256)), remembered);
        QCOMPARE(phone().thumbsAsked.size(), remembered ? 1 : 2);
        QCOMPARE(_thumbs->fetches(), remembered ? 1 : 2);
        // Asked again after the time-out, the picture comes.
        QCOMPARE(bool(*again.value), timesOut);
    }

    void anAbsentPhoneGivesNoThumbAndIsAskedAgain()
    {
        // A copy of the phone's peer is pointed at a closed loopback port, so every connection
        // fails.
        auto away = std::make_shared<Peer>(*_world->phoneOnPc());
        away->host = QStringLiteral("127.0.0.1");
        away->port = 1; // nothing listens there
        RemoteFiles remote(*_world->link->pc->client, away, *_thumbs);
        QCOMPARE(*settle(remote.thumb(picture(), 256)).value, std::nullopt);
        QCOMPARE(*settle(remote.thumb(picture(), 256)).value, std::nullopt);
        // A failed connection is not remembered, so the second call fetches again.
        QCOMPARE(_thumbs->fetches(), 2);
        QVERIFY(!_thumbs->knowsNoThumb(RemoteFiles::thumbKey(away->id, picture(), 256)));
    }

    // The counts below take fetchSlots to be four. w1 to w4 fill the slots while A, B and C wait,
    // and each freed slot goes to the newest waiter, so the phone is asked C, then B, then A.
    void theNewestWaiterIsServedFirst()
    {
        auto remote = files();
        phone().holdThumbs();
        std::vector<QCoro::Task<std::optional<QByteArray>>> tasks;
        for (const auto* name : {"w1.png", "w2.png", "w3.png", "w4.png"})
            tasks.push_back(remote.thumb(entryOf(_world->phonePlace, QString::fromLatin1(name)), 256));
        QTRY_COMPARE(phone().heldThumbs(), RemoteThumbs::fetchSlots);
        QCOMPARE(_thumbs->running(), RemoteThumbs::fetchSlots);
        for (const auto* name : {"A.png", "B.png", "C.png"})
            tasks.push_back(remote.thumb(entryOf(_world->phonePlace, QString::fromLatin1(name)), 256));
        QCOMPARE(_thumbs->waiting(), 3);

        QVERIFY(phone().releaseThumb());
        QTRY_COMPARE(phone().thumbsAsked.size(), 5);
        QCOMPARE(phone().thumbsAsked.last(), QStringLiteral("C.png"));
        QCOMPARE(_thumbs->running(), RemoteThumbs::fetchSlots);

        phone().releaseThumbs();
        // Every task is awaited so that none is left running at the end.
        for (auto& task : tasks)
            QVERIFY(!settle(std::move(task)).error);
        QCOMPARE(phone().thumbsAsked.mid(4), (QStringList{u"C.png"_s, u"B.png"_s, u"A.png"_s}));
        QCOMPARE(_thumbs->running(), 0);
        QCOMPARE(_thumbs->waiting(), 0);
    }
};

QTEST_GUILESS_MAIN(RemoteFilesTest)
#include "remote_files_test.moc"
