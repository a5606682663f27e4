/*
 * Checks the record types that are read from and written to JSON (peers, transfers, landed files,
 * remote entries and search results) and the values derived from them. The peer and landed-file
 * tests load an object, write it back and check key order, round trips and which malformed inputs
 * throw. The transfer tests build IncomingTransfer and OutgoingTransfer objects in memory, then
 * set per-file byte counts by hand. They read back totals, progress, the current file and a
 * blended speed. Only the test that needs the current time swaps the clock hook, and it resets the
 * hook afterwards.
 */
#include "core/records/landed_file.h"
#include "core/records/peer.h"
#include "core/records/remote_entry.h"
#include "core/records/search_result.h"
#include "core/records/transfer.h"

#include <QTest>

using namespace dorvo;
using namespace std::chrono_literals;

// Registering Json and TransferState as metatypes lets them serve as QTest data columns.
Q_DECLARE_METATYPE(dorvo::Json)
Q_DECLARE_METATYPE(dorvo::TransferState)

namespace {
// A complete peer object with its keys in the order toJson writes them, so the round-trip and
// key-order checks can reuse it.
Json peerJson()
{
    return Json{{"id", "p1"}, {"name", "Pixel"}, {"platform", "android"}, {"fingerprint", "ab"},
                {"secret", "s3cr3t"}, {"host", "192.168.1.7"}, {"port", 53470},
                {"pairedAt", "2024-05-01T09:30:00.250"}};
}

// Takes json by value, so each row gets its own changed copy and the shared sample stays whole.
Json without(Json json, const char* key)
{
    json.erase(key);
    return json;
}

Json with(Json json, const char* key, Json value)
{
    json[key] = std::move(value);
    return json;
}

// Each file's id is its index as text, read from the vector size before the push, so ids run "0",
// "1", "2" and a test can name a file by its position.
std::vector<TransferFile> filesOfSizes(std::initializer_list<qint64> sizes)
{
    std::vector<TransferFile> files;
    for (auto size : sizes)
        files.push_back(TransferFile{.id = QString::number(files.size()), .name = QStringLiteral("f"), .size = size,
                                     .bytes = 0, .done = false, .path = std::nullopt});
    return files;
}

// Only the file sizes vary between tests; the two ids are fixed short strings and the last
// argument is std::nullopt.
IncomingTransfer incoming(std::initializer_list<qint64> sizes)
{
    return IncomingTransfer(QStringLiteral("t"), QStringLiteral("p"), filesOfSizes(sizes), std::nullopt);
}
} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void peerWritesKeysInOrderAndReadsBack()
    {
        const auto peer = Peer::fromJson(peerJson());
        const auto json = peer.toJson();
        std::vector<std::string> keys;
        // Keys are collected in the order the object yields them, so the comparison checks the
        // order toJson inserts them, not a sorted order.
        for (const auto& [key, value] : json.items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"id", "name", "platform", "fingerprint", "secret", "host", "port",
                                                  "pairedAt"}));
        // pairedAt is written back with its millisecond part, as the same text it was read from.
        QCOMPARE(json.at("pairedAt").get<std::string>(), std::string("2024-05-01T09:30:00.250"));
        const auto again = Peer::fromJson(json);
        QCOMPARE(again.secret, QStringLiteral("s3cr3t"));
        QCOMPARE(again.host, std::optional<QString>(QStringLiteral("192.168.1.7")));
        QCOMPARE(again.pairedAt, peer.pairedAt);
        // lastSeen and browse are not loaded from JSON, so a freshly read peer has neither.
        QVERIFY(!again.lastSeen);
        QVERIFY(!again.browse);
    }

    void peerElementsThatLoad_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<bool>("loads");
        QTest::newRow("complete") << peerJson() << true;
        // host is optional: both null and an absent key load.
        QTest::newRow("host null") << with(peerJson(), "host", nullptr) << true;
        QTest::newRow("host absent") << without(peerJson(), "host") << true;
        QTest::newRow("pairedAt absent") << without(peerJson(), "pairedAt") << true;
        // An unreadable pairedAt does not reject the peer.
        QTest::newRow("pairedAt unreadable") << with(peerJson(), "pairedAt", "yesterday") << true;
        // Required fields throw when they are missing or have the wrong JSON type; a port given as
        // text or as a fraction is not accepted.
        QTest::newRow("secret absent") << without(peerJson(), "secret") << false;
        QTest::newRow("id a number") << with(peerJson(), "id", 7) << false;
        QTest::newRow("port a text") << with(peerJson(), "port", "53470") << false;
        QTest::newRow("port a fraction") << with(peerJson(), "port", 53470.5) << false;
        QTest::newRow("not an object") << Json::array({1, 2}) << false;
        // A secret in this form is refused instead of being loaded.
        QTest::newRow("secret protected elsewhere") << with(peerJson(), "secret", "dpapi:AAAA") << false;
    }

    void peerElementsThatLoad()
    {
        QFETCH(Json, json);
        QFETCH(bool, loads);
        // Any std::exception counts as a refusal, so this test does not pin the exception type.
        bool loaded = true;
        try {
            Peer::fromJson(json);
        } catch (const std::exception&) {
            loaded = false;
        }
        QCOMPARE(loaded, loads);
    }

    void peerMissingPairedAtReadsAsNow()
    {
        // setClockForTesting fixes the current time, so the fallback for a missing pairedAt can be
        // compared exactly.
        const Time fixed{std::chrono::sys_days{std::chrono::year{2025} / 3 / 4}};
        setClockForTesting([fixed] { return fixed; });
        QCOMPARE(Peer::fromJson(without(peerJson(), "pairedAt")).pairedAt, fixed);
        // An empty function is passed to put the clock back after the check.
        setClockForTesting({});
    }

    void peerOnlineForFourteenSeconds_data()
    {
        QTest::addColumn<qint64>("agoMicros");
        QTest::addColumn<bool>("online");
        // Anything under 14 seconds counts as online, down to the microsecond, and exactly 14 s
        // does not, so the bound is a strict less-than.
        QTest::newRow("just seen") << qint64(0) << true;
        QTest::newRow("13.999 s") << qint64(13'999'000) << true;
        QTest::newRow("13.999999 s") << qint64(13'999'999) << true;
        QTest::newRow("14 s") << qint64(14'000'000) << false;
        QTest::newRow("a minute") << qint64(60'000'000) << false;
    }

    void peerOnlineForFourteenSeconds()
    {
        QFETCH(qint64, agoMicros);
        QFETCH(bool, online);
        const Time at{std::chrono::sys_days{std::chrono::year{2025} / 1 / 1}};
        Peer peer;
        // A peer that was never seen has no lastSeen and is offline.
        QVERIFY(!peer.online(at));
        // lastSeen is set agoMicros before at; for example, 14'000'000 places it 14 s back, which
        // reads as offline.
        peer.lastSeen = at - Micros(agoMicros);
        QCOMPARE(peer.online(at), online);
    }

    void peerIsPhoneOnlyForAndroid()
    {
        Peer peer;
        peer.platform = QStringLiteral("android");
        QVERIFY(peer.isPhone());
        peer.platform = QStringLiteral("windows");
        QVERIFY(!peer.isPhone());
    }

    void progress_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<TransferState>("state");
        QTest::addColumn<double>("progress");
        // A zero-size file reports 0 in every state except done, where it reports 1, so a zero
        // size still yields a defined value.
        QTest::newRow("empty queued") << qint64(0) << qint64(0) << TransferState::queued << 0.0;
        QTest::newRow("empty sending") << qint64(0) << qint64(0) << TransferState::sending << 0.0;
        QTest::newRow("empty failed") << qint64(0) << qint64(0) << TransferState::failed << 0.0;
        QTest::newRow("empty done") << qint64(0) << qint64(0) << TransferState::done << 1.0;
        // 100 of 400 bytes gives 100 / 400 = 0.25.
        QTest::newRow("quarter") << qint64(400) << qint64(100) << TransferState::sending << 0.25;
    }

    void progress()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, bytes);
        QFETCH(TransferState, state);
        QFETCH(double, progress);
        auto transfer = incoming({size});
        transfer.files[0].bytes = bytes;
        transfer.state = state;
        QCOMPARE(transfer.progress(), progress);
    }

    void totalsAndCurrentFile()
    {
        auto transfer = incoming({10, 20, 30});
        transfer.files[0].bytes = 10;
        transfer.files[0].done = true;
        transfer.files[1].bytes = 5;
        // Totals add up every file, 10 + 20 + 30 = 60, and done bytes add the per-file counts, 10
        // + 5 = 15.
        QCOMPARE(transfer.totalBytes(), 60);
        QCOMPARE(transfer.doneBytes(), 15);
        // current is the first file not yet done, here id "1"; once every file is done it is null.
        QCOMPARE(transfer.current()->id, QStringLiteral("1"));
        for (auto& file : transfer.files)
            file.done = true;
        QCOMPARE(transfer.current(), nullptr);
    }

    // An ended transfer lets its files go and keeps what its row shows.
    void lettingGoKeepsWhatTheRowShows()
    {
        auto transfer = incoming({10, 20, 30});
        transfer.files[0].bytes = 10;
        transfer.files[0].done = true;
        transfer.files[1].bytes = 5;
        transfer.files[1].name = QStringLiteral("second");
        // After letting go, the files vector is empty, but the count, bytes, progress and shown
        // name keep their values from before.
        transfer.letGoOfFiles();
        QVERIFY(transfer.files.empty());
        QVERIFY(transfer.filesLetGo());
        QCOMPARE(transfer.fileCount(), size_t(3));
        QCOMPARE(transfer.filesDone(), size_t(1));
        QCOMPARE(transfer.totalBytes(), 60);
        QCOMPARE(transfer.doneBytes(), 15);
        // 15 of 60 bytes gives 0.25.
        QCOMPARE(transfer.progress(), 0.25);
        // The shown file is the one that was in progress when the files were let go.
        QCOMPARE(transfer.shownFile(), QStringLiteral("second"));
        QCOMPARE(transfer.current(), nullptr);
    }

    void speedStartsInstantThenBlends()
    {
        auto transfer = incoming({1'000'000});
        transfer.files[0].bytes = 1000;
        // The first sample takes the instant rate: 1000 bytes over 0.5 s gives 2000 bytes per
        // second, and lastBytes keeps 1000 for the next sample.
        transfer.sampleSpeed(500ms);
        QCOMPARE(transfer.speed, 2000.0);
        QCOMPARE(transfer.lastBytes, 1000);
        transfer.files[0].bytes = 2000;
        transfer.sampleSpeed(1s);
        // Later samples blend: 1000 new bytes over 1 s is 1000 B/s, weighted 0.3 against 0.7 of
        // the earlier 2000, which gives 1700.
        QCOMPARE(transfer.speed, 0.7 * 2000 + 0.3 * 1000);
    }

    void speedIgnoresBytesGoingBack()
    {
        auto transfer = incoming({1'000'000});
        transfer.files[0].bytes = 5000;
        transfer.sampleSpeed(1s);
        transfer.files[0].bytes = 0; // restarted after a digest mismatch
        transfer.sampleSpeed(1s);
        // A fall in bytes counts as zero new bytes, so 0.7 × 5000 + 0.3 × 0 = 3500; lastBytes then
        // follows the lower count so the next sample measures from there.
        QCOMPARE(transfer.speed, 0.7 * 5000);
        QCOMPARE(transfer.lastBytes, 0);
    }

    void outgoingNumbersItsFilesFromTheSources()
    {
        // Each source gives a name, a size and an empty third part; files are numbered by
        // position, as incoming ones are.
        const OutgoingTransfer transfer(QStringLiteral("t"), QStringLiteral("p"),
                                        {{QStringLiteral("a.jpg"), 3, {}}, {QStringLiteral("b.txt"), 0, {}}},
                                        std::nullopt);
        QCOMPARE(transfer.files.size(), size_t(2));
        QCOMPARE(transfer.files[1].id, QStringLiteral("1"));
        QCOMPARE(transfer.files[1].name, QStringLiteral("b.txt"));
        QCOMPARE(transfer.files[0].size, 3);
        // A new outgoing transfer starts queued.
        QCOMPARE(transfer.state, TransferState::queued);
    }

    void landedFileReads_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("out");
        // path may be null and out may be absent or null, both reading as not sent; a missing size
        // or from is refused.
        QTest::newRow("received, no out") << QByteArray(R"({"name":"a","path":"/x/a","size":1,"from":"P"})") << true << false;
        QTest::newRow("out null") << QByteArray(R"({"name":"a","path":null,"size":1,"from":"P","out":null})") << true << false;
        QTest::newRow("sent") << QByteArray(R"({"name":"a","path":null,"size":1,"from":"P","out":true})") << true << true;
        QTest::newRow("no size") << QByteArray(R"({"name":"a","from":"P"})") << false << false;
        QTest::newRow("no from") << QByteArray(R"({"name":"a","size":1})") << false << false;
    }

    void landedFileReads()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, loads);
        QFETCH(bool, out);
        try {
            const auto file = LandedFile::fromJson(Json::parse(text.toStdString()));
            QVERIFY(loads);
            QCOMPARE(file.out, out);
            // Writing the file and reading it back keeps at unchanged.
            QCOMPARE(LandedFile::fromJson(file.toJson()).at, file.at);
        } catch (const std::invalid_argument&) {
            QVERIFY(!loads);
        }
    }

    void landedFileWritesKeysInOrder()
    {
        LandedFile file{QStringLiteral("a.jpg"), std::nullopt, 5, QStringLiteral("Pixel"), true,
                        Time{std::chrono::sys_days{std::chrono::year{2025} / 1 / 1}}};
        const auto text = file.toJson().dump();
        // Keys come out in the order name, path, size, from, out, at, with a null path written as
        // null; only the start is compared, so the text of the time is not pinned.
        const std::string expectedStart = R"({"name":"a.jpg","path":null,"size":5,"from":"Pixel","out":true,"at":)";
        QVERIFY(text.starts_with(expectedStart));
    }

    void remoteEntryDefaultsAndRoundTrip()
    {
        // With d null and both s and m absent, the entry reads as not a folder, with size 0 and no
        // modified time.
        const auto bare = RemoteEntry::fromJson(Json::parse(R"({"r":"dorvo","p":"a/b/c.jpg","n":"c.jpg","d":null})"));
        QVERIFY(!bare.folder);
        QCOMPARE(bare.size, 0);
        QVERIFY(!bare.modified);
        // key joins r and p with a slash; parent is p without its last segment.
        QCOMPARE(bare.key(), QStringLiteral("dorvo/a/b/c.jpg"));
        QCOMPARE(bare.parent(), QStringLiteral("a/b"));
        const std::string written = R"({"r":"dorvo","p":"a/b/c.jpg","n":"c.jpg","d":false,"s":0})";
        // Writing turns the null d into false and adds s as 0, while the absent m stays absent.
        QCOMPARE(bare.toJson().dump(), written);

        const auto full = RemoteEntry::fromJson(
            Json::parse(R"({"r":"x","p":"top","n":"top","d":true,"s":0,"m":1700000000123})"));
        QVERIFY(full.folder);
        // A path with no slash has an empty parent.
        QCOMPARE(full.parent(), QString());
        QCOMPARE(full.toJson().at("m").get<qint64>(), 1700000000123);
    }

    // A rename or new folder may be answered with {}: it happened, but has no row.
    void remoteEntryOfAReplyRow()
    {
        // An empty object gives no entry instead of throwing, while a row missing p and n, or a
        // value that is not an object, throws.
        QVERIFY(!RemoteEntry::fromRow(Json::object()));
        QCOMPARE(RemoteEntry::fromRow(Json::parse(R"({"r":"x","p":"a","n":"a"})"))->key(), QStringLiteral("x/a"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RemoteEntry::fromRow(Json::parse(R"({"r":"x"})")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RemoteEntry::fromRow(Json::array()));
    }

    void searchIsCompleteOnlyOnBooleanTrue_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<bool>("complete");
        const Json row{{"r", "x"}, {"p", "a.txt"}, {"n", "a.txt"}};
        const Json found{{"entries", Json::array({row})}};
        // complete is set only by a JSON boolean true; false, missing, text, a number and null all
        // read as incomplete, and the entries still load in every row.
        QTest::newRow("true") << with(found, "complete", true) << true;
        QTest::newRow("false") << with(found, "complete", false) << false;
        QTest::newRow("missing") << found << false;
        QTest::newRow("text true") << with(found, "complete", "true") << false;
        QTest::newRow("one") << with(found, "complete", 1) << false;
        QTest::newRow("null") << with(found, "complete", nullptr) << false;
    }

    void searchIsCompleteOnlyOnBooleanTrue()
    {
        QFETCH(Json, reply);
        QFETCH(bool, complete);
        const auto result = SearchResult::fromJson(reply);
        QCOMPARE(result.complete, complete);
        QCOMPARE(result.entries.size(), size_t(1));
        QCOMPARE(result.entries.front().path, QStringLiteral("a.txt"));
    }

    void searchReplyWithoutEntriesIsRefused_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::newRow("no entries") << Json{{"complete", true}};
        // The reply is refused when entries is missing or not an array, or when a row lacks its n
        // key, even if complete is true.
        QTest::newRow("entries not a list") << Json{{"entries", "a.txt"}, {"complete", true}};
        QTest::newRow("a row without a name") << Json{{"entries", Json::array({Json{{"r", "x"}, {"p", "a"}}})}};
    }

    void searchReplyWithoutEntriesIsRefused()
    {
        QFETCH(Json, reply);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SearchResult::fromJson(reply));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "records_test.moc"
