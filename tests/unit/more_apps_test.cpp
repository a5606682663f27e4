/*
 * Tests the list of other apps offered by the desktop program: reading one entry from JSON,
 * filtering colours and links by format and scheme, applying a whole feed, and refreshing from a
 * cached copy, a built-in file and a network feed. MoreApps is built from a cache path, a built-in
 * path and a feed URL. refresh() is a QCoro task that fills the list from disk, fetches at most
 * once an hour by the injectable clock and writes a good reply to the cache. A local feed server
 * records each request, and LogCapture checks what was logged.
 */
#include "core/base/clock.h"
#include "desktop/links.h"
#include "desktop/more_apps.h"
#include "support/feed_server.h"
#include "support/log_capture.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace Qt::StringLiterals;

namespace {
// A feed in object form with two entries: One has a web link and a colour, Two only a play link;
// several tests apply or serve it and expect both names in this order.
const QByteArray twoApps = "{\"apps\": ["
            " {\"id\": \"com.ostrel.one\", \"name\": \"One\", \"web\": \"https://ostrel.example/one\", \"color\": \"#8B7BFF\"},"
            " {\"id\": \"com.ostrel.two\", \"name\": \"Two\", \"play\": \"https://play.example/two\"}"
            " ]}";

// Blocks until the task completes, running an event loop meanwhile, so network replies can arrive
// inside a synchronous test.
void runTask(QCoro::Task<> task)
{
    QCoro::waitFor(std::move(task));
}

QStringList namesOf(const MoreApps& feed)
{
    QStringList names;
    for (const auto& app : feed.apps())
        names << app.name;
    return names;
}
} // namespace

class MoreAppsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Six hex digits, with or without '#' and in either case, read as FF above those digits; any
    // other length, a non-hex digit, a sign, an empty string or a JSON number reads as no colour.
    void colour_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("color"); // -1: none
        QTest::newRow("with #") << QByteArray("\"#8B7BFF\"") << qint64(0xFF8B7BFF);
        QTest::newRow("without #") << QByteArray("\"8B7BFF\"") << qint64(0xFF8B7BFF);
        QTest::newRow("lower case") << QByteArray("\"#00ff7f\"") << qint64(0xFF00FF7F);
        QTest::newRow("three digits") << QByteArray("\"#FFF\"") << qint64(-1);
        QTest::newRow("eight digits") << QByteArray("\"#FF8B7BFF\"") << qint64(-1);
        QTest::newRow("not hex") << QByteArray("\"#8B7BFG\"") << qint64(-1);
        QTest::newRow("signed") << QByteArray("\"+8B7BF\"") << qint64(-1);
        QTest::newRow("empty") << QByteArray("\"\"") << qint64(-1);
        QTest::newRow("number") << QByteArray("9140223") << qint64(-1);
    }

    void colour()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, color);
        // A minimal entry with only id and name, so any difference comes from the colour; a
        // rejected colour still leaves the entry itself parsed.
        auto value = Json::parse("{\"id\": \"a\", \"name\": \"A\"}");
        value["color"] = Json::parse(json.toStdString());
        const auto app = OstrelApp::fromJson(value);
        QVERIFY(app);
        QCOMPARE(app->color ? qint64(*app->color) : qint64(-1), color);
    }

    void fromJsonReadsMembers()
    {
        // A member of the wrong type, an empty string or null reads as absent without failing the
        // entry; a non-string id, a missing id or a non-object does fail it.
        const auto app = OstrelApp::fromJson(Json::parse(
            "{\"id\": \"x\", \"name\": \"X\", \"tagline\": 5, \"icon\": \"\", \"play\": \"https://p\", \"web\": null}"));
        QVERIFY(app);
        QCOMPARE(app->tagline, QString());
        QVERIFY(!app->icon);
        QCOMPARE(app->play.value_or(QString()), QStringLiteral("https://p"));
        QVERIFY(!app->web);
        QVERIFY(!OstrelApp::fromJson(Json::parse("{\"id\": 1, \"name\": \"X\"}")));
        QVERIFY(!OstrelApp::fromJson(Json::parse("{\"name\": \"X\"}")));
        QVERIFY(!OstrelApp::fromJson(Json::parse("[\"x\"]")));
    }

    // Only web addresses, and store links for "play", count: anything else the feed or its cached
    // copy carries would be opened or fetched as it stands.
    void linkSchemes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("kept");
        QTest::newRow("web https") << u"web"_s << u"https://ostrel.example/one"_s << true;
        QTest::newRow("web http") << u"web"_s << u"http://ostrel.example/one"_s << false;
        QTest::newRow("web file") << u"web"_s << u"file:///etc/passwd"_s << false;
        QTest::newRow("web file, upper case") << u"web"_s << u"FILE:///etc/passwd"_s << false;
        QTest::newRow("web smb") << u"web"_s << u"smb://host/share/run.exe"_s << false;
        QTest::newRow("web unc path") << u"web"_s << u"\\\\host\\share"_s << false;
        QTest::newRow("web javascript") << u"web"_s << u"javascript:alert(1)"_s << false;
        QTest::newRow("web custom scheme") << u"web"_s << u"ms-settings:privacy"_s << false;
        QTest::newRow("web store scheme") << u"web"_s << u"market://details?id=a"_s << false;
        QTest::newRow("web relative") << u"web"_s << u"/ostrel"_s << false;
        QTest::newRow("play https") << u"play"_s << u"https://play.google.com/store/apps/details?id=a"_s << true;
        QTest::newRow("play store scheme") << u"play"_s << u"market://details?id=a"_s << true;
        QTest::newRow("play custom scheme") << u"play"_s << u"steam://run/1"_s << false;
        QTest::newRow("play file") << u"play"_s << u"file:///C:/Windows/System32/calc.exe"_s << false;
        QTest::newRow("icon https") << u"icon"_s << u"https://ostrel.example/one.png"_s << true;
        QTest::newRow("icon file") << u"icon"_s << u"file:///home/me/.ssh/id_rsa"_s << false;
        QTest::newRow("icon smb") << u"icon"_s << u"smb://host/share/icon.png"_s << false;
        QTest::newRow("icon data") << u"icon"_s << u"data:image/png;base64,AAAA"_s << false;
    }

    void linkSchemes()
    {
        QFETCH(QString, key);
        QFETCH(QString, link);
        QFETCH(bool, kept);
        auto value = Json::parse("{\"id\": \"a\", \"name\": \"A\"}");
        value[key.toStdString()] = link.toStdString();
        const auto app = OstrelApp::fromJson(value);
        QVERIFY(app);
        // Picks the optional member matching the key under test.
        const auto read = key == QLatin1String("web") ? app->web : key == QLatin1String("play") ? app->play : app->icon;
        QCOMPARE(read.has_value(), kept);
        if (kept)
            QCOMPARE(*read, link);
        // The program opens nothing of another scheme, whoever asks.
        if (!kept && key != QLatin1String("icon")) {
            // Icons are fetched, not opened, so only web and play links are passed to openLink
            // here; the log line carries the link exactly as given.
            LogCapture log;
            QVERIFY(!openLink(link));
            QVERIFY(log.has(QStringLiteral("Dorvo: could not open ") + link));
        }
    }

    void cachedCopyWithForeignLinksOffersNothing()
    {
        QTemporaryDir dir;
        const auto cache = dir.filePath(QStringLiteral("more_apps.json"));
        QFile file(cache);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A bare array: Planted's only link is a file: address, so it is dropped despite its name,
        // while Good stays with its icon cleared, since icons keep only https.
        file.write("[{\"id\": \"x\", \"name\": \"Planted\", \"web\": \"file:///tmp/x.desktop\", \"icon\": \"smb://h/i.png\"},"
                   " {\"id\": \"y\", \"name\": \"Good\", \"web\": \"https://y\", \"icon\": \"file:///etc/shadow\"}]");
        file.close();
        // Cache path, no built-in path, and a feed URL on port 1 of the loopback address, where
        // the fetch fails, leaving the cached entries as the list.
        MoreApps feed({cache, {}, QUrl(QStringLiteral("https://127.0.0.1:1/x"))});
        runTask(feed.refresh());
        QCOMPARE(namesOf(feed), QStringList{QStringLiteral("Good")});
        QVERIFY(!feed.apps().front().icon);
    }

    void applyDropsEntries()
    {
        MoreApps feed({});
        // apply also takes a bare array; entries with an empty name, with neither web nor play
        // link, or that are not objects are skipped one at a time, and the fourth is dropped by
        // its id alone despite its name and play link. The survivors keep their order.
        QVERIFY(feed.apply("["
            " {\"id\": \"a\", \"name\": \"\", \"web\": \"https://a\"},"
            " {\"id\": \"b\", \"name\": \"Only play\", \"play\": \"https://b\"},"
            " {\"id\": \"c\", \"name\": \"Neither\"},"
            " {\"id\": \"com.ostrel.dorvopro\", \"name\": \"Dorvo\", \"play\": \"https://d\"},"
            " \"not an app\","
            " {\"id\": \"e\", \"name\": \"Web\", \"web\": \"https://e\"}"
            " ]"));
        QCOMPARE(namesOf(feed), (QStringList{QStringLiteral("Only play"), QStringLiteral("Web")}));
    }

    void applyRefusesOtherShapes_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Accepted shapes are an object whose apps member is an array, or a bare array; these rows
        // are anything else, including text that fails to parse.
        QTest::newRow("object without apps") << QByteArray("{\"list\": []}");
        QTest::newRow("apps not an array") << QByteArray("{\"apps\": {}}");
        QTest::newRow("text") << QByteArray("\"apps\"");
        QTest::newRow("malformed") << QByteArray("[{");
    }

    void applyRefusesOtherShapes()
    {
        QFETCH(QByteArray, text);
        MoreApps feed({});
        // A refused apply returns false and leaves the two apps from the earlier apply in place.
        QVERIFY(feed.apply(twoApps));
        QVERIFY(!feed.apply(text));
        QCOMPARE(feed.apps().size(), size_t(2));
    }

    void primesFromCacheThenBuiltIn()
    {
        QTemporaryDir dir;
        // Only the built-in file exists; the cache path names a missing file, so the list comes
        // from the built-in copy.
        const auto builtIn = dir.filePath(QStringLiteral("built_in.json"));
        QFile file(builtIn);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[{\"id\": \"b\", \"name\": \"Built in\", \"web\": \"https://b\"}]");
        file.close();
        // Nothing listens on the feed's port: the fetch fails and the primed list stays.
        MoreApps feed({dir.filePath(QStringLiteral("more_apps.json")), builtIn, QUrl(QStringLiteral("https://127.0.0.1:1/x"))});
        LogCapture log;
        runTask(feed.refresh());
        QCOMPARE(namesOf(feed), QStringList{QStringLiteral("Built in")});
        QVERIFY(log.has(QStringLiteral("Dorvo: more apps unavailable: ")));
        // loading() is false again once refresh finishes, even after a failed fetch.
        QVERIFY(!feed.loading());
    }

    void fetchesOnceAnHour()
    {
        // Every request gets a 200 reply with twoApps, and the server records each one so fetches
        // can be counted.
        auto server = makeFeedServer([](const SeenRequest&) { return ScriptedReply{200, twoApps}; });
        QTemporaryDir dir;
        const auto cache = dir.filePath(QStringLiteral("more_apps.json"));
        const auto url = feedUrl(*server, QStringLiteral("/ostrel/dorvo/more-apps.json"));
        // The lambda captures clock by reference, so advancing clock below moves the time refresh
        // sees.
        auto clock = now();
        setClockForTesting([&clock] { return clock; });

        MoreApps feed({cache, {}, url});
        runTask(feed.refresh());
        // A second refresh at the same instant must not fetch, leaving one request.
        runTask(feed.refresh());
        QCOMPARE(server->seen().size(), 1);
        QCOMPARE(server->seen().front().target, QByteArray("/ostrel/dorvo/more-apps.json"));
        QCOMPARE(namesOf(feed), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
        QCOMPARE(feed.apps().front().color.value_or(0), 0xFF8B7BFFu);
        QFile cached(cache);
        QVERIFY(cached.open(QIODevice::ReadOnly));
        // The cache holds the reply body byte for byte.
        QCOMPARE(cached.readAll(), twoApps);

        // 61 minutes is past the hour, so this refresh fetches again.
        clock += std::chrono::minutes(61);
        runTask(feed.refresh());
        QCOMPARE(server->seen().size(), 2);

        // A restart reads the cache at once, and fetches again.
        MoreApps restarted({cache, {}, url});
        runTask(restarted.refresh());
        QCOMPARE(server->seen().size(), 3);
        // An empty function restores the real clock for later tests.
        setClockForTesting({});
    }

    void errorStatusKeepsList()
    {
        int status = 200;
        // status is captured by reference, so the same server can later answer 500.
        auto server = makeFeedServer([&status](const SeenRequest&) { return ScriptedReply{status, twoApps}; });
        MoreApps feed({{}, {}, feedUrl(*server, QStringLiteral("/ostrel/dorvo/more-apps.json"))});
        runTask(feed.refresh());
        QCOMPARE(feed.apps().size(), size_t(2));

        status = 500;
        // Two hours ahead clears the hourly limit, so this refresh does reach the server.
        auto clock = now() + std::chrono::hours(2);
        setClockForTesting([&clock] { return clock; });
        LogCapture log;
        runTask(feed.refresh());
        setClockForTesting({});
        QCOMPARE(server->seen().size(), 2);
        QCOMPARE(feed.apps().size(), size_t(2));
        // An error status keeps the previous list and does not log the unavailable message that an
        // unreachable server produces.
        QVERIFY(!log.has(QStringLiteral("Dorvo: more apps unavailable")));
    }
};

QTEST_GUILESS_MAIN(MoreAppsTest)
#include "more_apps_test.moc"
