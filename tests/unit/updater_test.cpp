#include "desktop/release.h"
#include "desktop/site.h"
#include "desktop/updater.h"
#include "support/feed_server.h"
#include "support/log_capture.h"
#include "support/package_signer.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
const QString feedPath = QStringLiteral("/ostrel/dorvo/version.json");
const QString couldNotDownload = QStringLiteral("Couldn't download the update. Check your connection and try again.");
const QString notSigned = QStringLiteral("The new setup is not signed, so Dorvo will not run it.");

QByteArray feedJson(const QString& version, const QByteArray& download)
{
    return QStringLiteral("{\"version\": \"%1\", \"build\": 7, \"notes\": [\"Faster pairing\", 3],"
            " \"windows\": {\"url\": \"https://example.invalid/Dorvo-Setup.exe\"}, \"linux\": %2}")
        .arg(version, QString::fromUtf8(download))
        .toUtf8();
}

// The feed server, its package and the updater that reads it, in a folder of their own.
struct Site {
    QByteArray package = QByteArray(3'000'000, 'p');
    QByteArray feed;
    std::function<std::optional<ScriptedReply>()> download = [this] { return ScriptedReply{200, package, "application/octet-stream"}; };
    std::unique_ptr<ScriptedHttpsServer> server;
    QTemporaryDir dir;
    PackageSigner signer;
    QStringList launched;
    Updater::Config config;
    std::unique_ptr<Updater> updater;

    Site()
    {
        server = makeFeedServer([this](const SeenRequest& request) -> std::optional<ScriptedReply> {
            if (request.target == feedPath.toUtf8())
                return ScriptedReply{200, feed};
            return download();
        });
        offer(QStringLiteral("99.0.0"), signedPackage());
        config.feed = feedUrl(*server, feedPath);
        config.downloadDir = dir.path();
        config.downloadKey = QStringLiteral("linux");
        config.stallLimit = std::chrono::milliseconds(400);
        config.trust = {QStringLiteral("Ostrel"), signer.publicKey()};
        config.launch = [this](const QString& path) {
            launched << path;
            return true;
        };
        updater = std::make_unique<Updater>(config);
    }

    QString packageUrl() const { return feedUrl(*server, QStringLiteral("/dorvo_99.0.0_amd64.deb")).toString(); }

    QByteArray signedPackage(const QByteArray& extra = {}) const
    {
        return QStringLiteral("{\"url\": \"%1\", \"sig\": \"%2\"%3}")
            .arg(packageUrl(), QString::fromLatin1(signer.sign(package).toBase64()), QString::fromUtf8(extra))
            .toUtf8();
    }

    void offer(const QString& version, const QByteArray& offered) { feed = feedJson(version, offered); }

    void check(bool manual = true) { QCoro::waitFor(updater->check(manual)); }
    void install() { QCoro::waitFor(updater->install()); }
    QString downloaded() const { return dir.filePath(QStringLiteral("Dorvo-Setup-99.0.0.deb")); }
};
} // namespace

class UpdaterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newerThan_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("build");
        QTest::addColumn<bool>("newer");
        // The running program is 1.2.3 build 40 unless the row says otherwise.
        QTest::newRow("same, next build") << QStringLiteral("1.2.3+41") << qint64(41) << true;
        QTest::newRow("same, no build") << QStringLiteral("1.2.3") << qint64(0) << false;
        QTest::newRow("same build") << QStringLiteral("1.2.3") << qint64(40) << false;
        QTest::newRow("older patch, newer build") << QStringLiteral("1.2.2") << qint64(99) << false;
        QTest::newRow("numeric, not textual") << QStringLiteral("1.10.0") << qint64(0) << true;
        QTest::newRow("two numbers") << QStringLiteral("1.3") << qint64(0) << true;
        QTest::newRow("pre-release pieces ignored") << QStringLiteral("2.0.0-beta") << qint64(0) << true;
        QTest::newRow("words count as 0") << QStringLiteral("x.y.z") << qint64(99) << false;
    }

    void newerThan()
    {
        QFETCH(QString, version);
        QFETCH(qint64, build);
        QFETCH(bool, newer);
        QCOMPARE(isNewer(version, build, QStringLiteral("1.2.3"), 40), newer);
    }

    void newerThanOtherRunning()
    {
        QVERIFY(isNewer(QStringLiteral("1.10.0"), 0, QStringLiteral("1.9.9"), 0));
        QVERIFY(!isNewer(QStringLiteral("1.2"), 0, QStringLiteral("1.2.0"), 0));
        QVERIFY(!isNewer(QStringLiteral("1.2.0"), 0, QStringLiteral("1.2"), 0));
        QVERIFY(!isNewer(QStringLiteral("2.0.0-beta"), 0, QStringLiteral("2.0.0"), 0));
    }

    void badFeed_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("array") << QByteArray("[{\"version\": \"1\"}]");
        QTest::newRow("version a number") << QByteArray("{\"version\": 2, \"windows\": {\"url\": \"https://a/b.exe\"}}");
        QTest::newRow("no windows") << QByteArray("{\"version\": \"2\"}");
        QTest::newRow("windows a text") << QByteArray("{\"version\": \"2\", \"windows\": \"https://a/b.exe\"}");
        QTest::newRow("url missing") << QByteArray("{\"version\": \"2\", \"windows\": {}}");
        QTest::newRow("url http") << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"http://a/b.exe\"}}");
        QTest::newRow("url relative") << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"/b.exe\"}}");
        QTest::newRow("url not parsable") << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a b/\"}}");
        QTest::newRow("build a text") << QByteArray("{\"version\": \"2\", \"build\": \"7\", \"windows\": {\"url\": \"https://a/b\"}}");
        QTest::newRow("linux url http")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"http://a/c.deb\"}}");
        QTest::newRow("linux sig not base64")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"https://a/c\", \"sig\": \"#\"}}");
    }

    void badFeed()
    {
        QFETCH(QByteArray, feed);
        QVERIFY_THROWS_EXCEPTION(BadReleaseFeed, readRelease(feed, QStringLiteral("linux")));
    }

    void feedMembers()
    {
        const auto feed = QByteArray("{\"version\": \"2.1\", \"build\": 41.9, \"notes\": \"One line\","
            " \"windows\": {\"url\": \"https://a/Setup.ZIP\", \"sha256\": \"")
                          + QByteArray(64, 'A') + "\"}}";
        const auto release = readRelease(feed, QStringLiteral("windows"));
        QVERIFY(release);
        QCOMPARE(release->build, qint64(41));
        QCOMPARE(release->notes, QStringList{QStringLiteral("One line")});
        QCOMPARE(release->sha256.value_or(QString()), QString(64, QLatin1Char('a')));
        // A digest that is not 64 characters long is no digest.
        const auto short63 = QByteArray(feed).replace(QByteArray(64, 'A'), QByteArray(63, 'a'));
        QVERIFY(!readRelease(short63, QStringLiteral("windows"))->sha256);
        // Nothing is offered to a system the feed has no download for.
        QVERIFY(!readRelease(feed, QStringLiteral("linux")));
    }

    void checkFindsAndInstalls()
    {
        Site site;
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("Dorvo looks for updates on its own every few hours."));
        site.check();
        QCOMPARE(site.updater->phase(), UpdatePhase::available);
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("Dorvo 99.0.0 is ready to install."));
        QVERIFY(site.updater->showBanner());
        QCOMPARE(site.updater->release()->notes, QStringList{QStringLiteral("Faster pairing")});

        QList<double> progress;
        QList<UpdatePhase> phases;
        connect(site.updater.get(), &Updater::changed, this, [&] {
            phases << site.updater->phase();
            if (site.updater->phase() == UpdatePhase::downloading)
                progress << site.updater->progress();
        });
        site.install();
        QCOMPARE(site.updater->phase(), UpdatePhase::launching);
        QCOMPARE(site.launched, QStringList{site.downloaded()});
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("Opening the installer…"));
        QVERIFY(phases.contains(UpdatePhase::verifying));
        QVERIFY(progress.size() > 2);
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY2(progress[i] - progress[i - 1] >= 0.01 || i == 1, "progress moves in steps of at least 1 %");
        QVERIFY(progress.last() > 0.98);
        QFile file(site.downloaded());
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), site.package);
        // Busy: neither a check nor another install starts.
        const auto requests = site.server->seen().size();
        site.check();
        site.install();
        QCOMPARE(site.server->seen().size(), requests);
    }

    void downloadStatusShowsPercent()
    {
        Site site;
        site.check();
        QString seen;
        connect(site.updater.get(), &Updater::changed, this, [&] {
            if (site.updater->phase() == UpdatePhase::downloading && site.updater->progress() > 0.4 && seen.isEmpty())
                seen = updateStatus(*site.updater);
        });
        site.install();
        QVERIFY2(seen.startsWith(QStringLiteral("Downloading Dorvo 99.0.0 · ")) && seen.endsWith(QLatin1Char('%')), qPrintable(seen));
    }

    void installFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::newRow("digest mismatch") << 0 << QStringLiteral("The download didn't match. Try again in a moment.")
                                         << QStringLiteral("The download didn't match");
        QTest::newRow("unsigned") << 1 << notSigned << QStringLiteral("The new setup is not signed");
        QTest::newRow("signed by another key") << 2 << notSigned << QStringLiteral("The new setup is not signed");
        QTest::newRow("no key in the build") << 3 << notSigned << QStringLiteral("The new setup is not signed");
        QTest::newRow("stalled") << 4 << couldNotDownload << QStringLiteral("no data for");
        QTest::newRow("cut short") << 5 << couldNotDownload << QStringLiteral("download cut short");
        QTest::newRow("not found") << 6 << couldNotDownload << QStringLiteral("HTTP 404");
        QTest::newRow("redirect to http") << 7 << couldNotDownload << QString();
    }

    void installFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        Site site;
        const auto cut = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n") + QByteArray(500, 'p');
        switch (kind) {
        case 0:
            site.offer(QStringLiteral("99.0.0"), site.signedPackage(", \"sha256\": \"" + QByteArray(64, 'b') + '"'));
            break;
        case 1:
            site.offer(QStringLiteral("99.0.0"), QStringLiteral("{\"url\": \"%1\"}").arg(site.packageUrl()).toUtf8());
            break;
        case 2:
            site.offer(QStringLiteral("99.0.0"), QStringLiteral("{\"url\": \"%1\", \"sig\": \"%2\"}")
                                                     .arg(site.packageUrl(), QString::fromLatin1(PackageSigner().sign(site.package).toBase64()))
                                                     .toUtf8());
            break;
        case 3:
            site.config.trust.packageKey.clear();
            site.updater = std::make_unique<Updater>(site.config);
            break;
        case 4:
            site.download = [cut] { return ScriptedReply{200, {}, {}, cut}; };
            break;
        case 5:
            site.download = [cut] { return ScriptedReply{200, {}, {}, cut, true}; };
            break;
        case 6:
            site.download = [] { return ScriptedReply{404, "gone"}; };
            break;
        case 7:
            site.download = [] {
                return ScriptedReply{0, {}, {}, QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/x.deb\r\nContent-Length: 0\r\n\r\n")};
            };
            break;
        }
        site.check();
        QCOMPARE(site.updater->phase(), UpdatePhase::available);
        LogCapture log;
        site.install();
        QCOMPARE(site.updater->phase(), UpdatePhase::failed);
        QCOMPARE(site.updater->error().value_or(QString()), shown);
        QCOMPARE(updateStatus(*site.updater), shown);
        QVERIFY(site.launched.isEmpty());
        QVERIFY2(log.has(QStringLiteral("Dorvo: update failed: ") + logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
        // The banner stays with the failure and offers to try again.
        QVERIFY(site.updater->showBanner());
    }

    void shortDigestIsIgnored()
    {
        Site site;
        site.offer(QStringLiteral("99.0.0"), site.signedPackage(", \"sha256\": \"" + QByteArray(63, 'b') + '"'));
        site.check();
        site.install();
        QCOMPARE(site.updater->phase(), UpdatePhase::launching);
    }

    void downloadNeverFollowsAPlantedLink()
    {
        Site site;
        const auto victim = site.dir.filePath(QStringLiteral("victim"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        QVERIFY(QFile::link(victim, site.downloaded()));
        site.check();
        site.install();
        QCOMPARE(site.updater->phase(), UpdatePhase::launching);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
        QVERIFY(!QFileInfo(site.downloaded()).isSymLink());
    }

    void feedWithoutThisSystemOffersNothing()
    {
        Site site;
        site.feed = "{\"version\": \"99.0.0\", \"windows\": {\"url\": \"https://example.invalid/Dorvo-Setup.exe\"}}";
        site.check();
        QCOMPARE(site.updater->phase(), UpdatePhase::upToDate);
        QVERIFY(!site.updater->release());
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("You're on the latest version."));
    }

    void failedChecks()
    {
        Site site;
        const auto unreachable = QStringLiteral("Couldn't reach ") + siteDisplayName() + QStringLiteral("/ostrel/dorvo");
        site.offer(QStringLiteral("0.0.1"), site.signedPackage());
        site.check(false);
        QCOMPARE(site.updater->phase(), UpdatePhase::upToDate);

        // Offline: an automatic check leaves the phase alone, a manual one shows the sentence.
        site.server.reset();
        LogCapture log;
        site.check(false);
        QCOMPARE(site.updater->phase(), UpdatePhase::upToDate);
        QVERIFY(log.has(QStringLiteral("Dorvo: update check failed: ")));
        site.check(true);
        QCOMPARE(site.updater->phase(), UpdatePhase::failed);
        QCOMPARE(updateStatus(*site.updater), unreachable);
        // Failed without a release: no banner.
        QVERIFY(!site.updater->showBanner());
    }

    void feedRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("feed over http") << 0;
        QTest::newRow("feed redirected to http") << 1;
        QTest::newRow("bad release feed") << 2;
        QTest::newRow("status 500") << 3;
    }

    void feedRefusals()
    {
        QFETCH(int, kind);
        Site site;
        std::optional<ScriptedReply> reply;
        if (kind == 1)
            reply = ScriptedReply{0, {}, {}, QByteArray("HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/v.json\r\nContent-Length: 0\r\n\r\n")};
        if (kind == 2)
            reply = ScriptedReply{200, "{\"version\": \"9\", \"windows\": {\"url\": \"http://a/b.exe\"}}"};
        if (kind == 3)
            reply = ScriptedReply{500, "{}"};
        Updater::Config config;
        config.feed = kind == 0 ? QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(site.server->port()).arg(feedPath))
                                : feedUrl(*site.server, QStringLiteral("/other.json"));
        config.downloadKey = QStringLiteral("linux");
        site.download = [reply] { return reply; };
        Updater updater(config);
        LogCapture log;
        QCoro::waitFor(updater.check(true));
        QCOMPARE(updater.phase(), UpdatePhase::failed);
        QVERIFY(!updater.release());
        QVERIFY(log.has(QStringLiteral("Dorvo: update check failed: ")));
        if (kind == 0)
            QVERIFY(site.server->seen().isEmpty());
        if (kind == 2)
            QVERIFY(log.has(QStringLiteral("Dorvo: update check failed: bad release feed")));
        if (kind == 3)
            QVERIFY(log.has(QStringLiteral("Dorvo: update check failed: HTTP 500")));
    }

    void snoozeClearedByManualCheck()
    {
        Site site;
        site.check(false);
        QVERIFY(site.updater->showBanner());
        site.updater->snooze();
        QCOMPARE(site.updater->snoozed().value_or(QString()), QStringLiteral("99.0.0"));
        QVERIFY(!site.updater->showBanner());
        site.check(false);
        QVERIFY(!site.updater->showBanner());
        // Another version is not snoozed.
        site.offer(QStringLiteral("99.1.0"), site.signedPackage());
        site.check(false);
        QVERIFY(site.updater->showBanner());
        site.updater->snooze();
        site.check(true);
        QVERIFY(!site.updater->snoozed());
        QVERIFY(site.updater->showBanner());
    }
};

QTEST_GUILESS_MAIN(UpdaterTest)
#include "updater_test.moc"
