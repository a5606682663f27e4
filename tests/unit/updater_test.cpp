/*
 * Tests the updater from reading the feed to opening the installer. The pure helpers isNewer,
 * readRelease and linuxPackageSuffix are checked with data rows. The other tests drive an Updater
 * against a local scripted HTTPS server held by Site. That server answers one path with a JSON
 * feed and every other path with the package, signs release manifests with a key of its own, and
 * records launches and opened pages instead of carrying them out. Each check or install is awaited
 * with QCoro::waitFor. The tests then inspect the phase, the status sentence, the banner, the log
 * and the requests the server saw.
 */
#include "desktop/release.h"
#include "desktop/release_manifest.h"
#include "desktop/site.h"
#include "desktop/updater.h"
#include "support/feed_server.h"
#include "support/log_capture.h"
#include "support/package_signer.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// Requests for this target get the feed; Site hands every other target to its download function.
const QString feedPath = QStringLiteral("/ostrel/dorvo/version.json");
const QString couldNotDownload = QStringLiteral("Couldn't download the update. Check your connection and try again.");

// Builds a feed with build 7, a Windows link and `download` spliced in raw as the "linux" member,
// so callers pass a whole JSON object. The number 3 among the notes is not kept:
// checkFindsAndInstalls expects only the text note.
QByteArray feedJson(const QString& version, const QByteArray& download)
{
    return QStringLiteral("{\"version\": \"%1\", \"build\": 7, \"notes\": [\"Faster pairing\", 3],"
            " \"windows\": {\"url\": \"https://example.invalid/Dorvo-Setup.exe\"}, \"linux\": %2}")
        .arg(version, QString::fromUtf8(download))
        .toUtf8();
}

// The feed server, its package and the updater that reads it, in a folder of their own.
struct Site {
    // 3,000,000 bytes of 'p'; the progress checks sample its download many times.
    QByteArray package = QByteArray(3'000'000, 'p');
    QByteArray feed;
    // Reply for every target other than the feed; tests swap it to serve altered, short or refused
    // downloads. This lambda and those in the constructor capture this, so a Site is only used
    // where it was built.
    std::function<std::optional<ScriptedReply>()> download = [this] { return ScriptedReply{200, package, "application/octet-stream"}; };
    std::unique_ptr<ScriptedHttpsServer> server;
    QTemporaryDir dir;
    PackageSigner signer;
    QStringList launched;
    QStringList opened;
    Updater::Config config;
    std::unique_ptr<Updater> updater;

    // Order matters: the server must exist before offer(), whose package URL carries the server's
    // port, and before config.feed. The updater is built last, from the finished config.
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
        config.quitDelay = std::chrono::milliseconds(10);
        // Only manifests signed by this Site's signer are trusted; tests clear packageKey to act
        // as a build without a key.
        config.trust = {signer.publicKey(), {}};
        config.downloadPage = QStringLiteral("https://ostrel.example/ostrel/dorvo");
        // Records the page or installer path instead of opening anything, and reports success.
        config.openPage = [this](const QString& url) {
            opened << url;
            return true;
        };
        config.launch = [this](const QString& path) {
            launched << path;
            return true;
        };
        updater = std::make_unique<Updater>(config);
    }

    // Replaces the updater with one built from the current config; tests call it after editing
    // config.
    void rebuild() { updater = std::make_unique<Updater>(config); }

    // A path on the same server that is not the feed, so it reaches download(). Its .deb suffix is
    // one linuxPackageSuffix accepts.
    QString packageUrl() const { return feedUrl(*server, QStringLiteral("/dorvo_99.0.0_amd64.deb")).toString(); }

    // The package's download object with a manifest signed by the maker for `version` build 7.
    QByteArray signedPackage(const QString& version = QStringLiteral("99.0.0"), const QByteArray& extra = {}) const
    {
        // The manifest binds version, build 7, the linux system and the package bytes.
        // manifestMembers returns JSON members holding it in base64 with its signature.
        return downloadWith(signer.manifestMembers(PackageSigner::manifest(version, 7, QStringLiteral("linux"), package)), extra);
    }

    QByteArray downloadWith(const QByteArray& members, const QByteArray& extra = {}) const
    {
        // `members` and `extra` are pasted in unchanged, so `extra` must start with its own comma.
        return "{\"url\": \"" + packageUrl().toUtf8() + "\", " + members + extra + '}';
    }

    void offer(const QString& version, const QByteArray& offered) { feed = feedJson(version, offered); }

    // Manual unless told otherwise; waitFor runs the event loop until the coroutine finishes.
    void check(bool manual = true) { QCoro::waitFor(updater->check(manual)); }
    void install() { QCoro::waitFor(updater->install()); }
    // The path where the tests expect the downloaded package.
    QString downloaded() const { return dir.filePath(QStringLiteral("Dorvo-Setup-99.0.0.deb")); }
    qsizetype packageRequests() const
    {
        // Counts only non-feed requests, so tests can prove no download was attempted.
        return std::count_if(server->seen().begin(), server->seen().end(),
                             [](const SeenRequest& request) { return request.target != feedPath.toUtf8(); });
    }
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
        // Builds decide only between equal versions. Equal 1.2.3 with build 0 or 40 is not newer,
        // and 1.2.2 loses to 1.2.3 even with build 99.
        QTest::newRow("same, no build") << QStringLiteral("1.2.3") << qint64(0) << false;
        QTest::newRow("same build") << QStringLiteral("1.2.3") << qint64(40) << false;
        QTest::newRow("older patch, newer build") << QStringLiteral("1.2.2") << qint64(99) << false;
        // Pieces compare as numbers: 10 > 2 makes 1.10.0 newer, though as text "1.1" sorts before
        // "1.2".
        QTest::newRow("numeric, not textual") << QStringLiteral("1.10.0") << qint64(0) << true;
        // A missing third piece counts as 0, so this is 1.3.0 against 1.2.3.
        QTest::newRow("two numbers") << QStringLiteral("1.3") << qint64(0) << true;
        // The "-beta" tail is dropped, leaving 2.0.0, which wins on the first piece.
        QTest::newRow("pre-release pieces ignored") << QStringLiteral("2.0.0-beta") << qint64(0) << true;
        // This reads as 0.0.0 against 1.2.3, so the build of 99 never comes into play.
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
        // 1.2 and 1.2.0 are equal in both directions, and a 2.0.0 pre-release is not newer than
        // 2.0.0.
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
        // The windows member is required even though the rows ask for linux.
        QTest::newRow("no windows") << QByteArray("{\"version\": \"2\"}");
        QTest::newRow("windows a text") << QByteArray("{\"version\": \"2\", \"windows\": \"https://a/b.exe\"}");
        QTest::newRow("url missing") << QByteArray("{\"version\": \"2\", \"windows\": {}}");
        // Download URLs must be absolute, parsable https URLs.
        QTest::newRow("url http") << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"http://a/b.exe\"}}");
        QTest::newRow("url relative") << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"/b.exe\"}}");
        QTest::newRow("url not parsable") << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a b/\"}}");
        // build must be a JSON number; a quoted number is refused.
        QTest::newRow("build a text") << QByteArray("{\"version\": \"2\", \"build\": \"7\", \"windows\": {\"url\": \"https://a/b\"}}");
        QTest::newRow("linux url http")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"http://a/c.deb\"}}");
        // Manifest and signature members, when present, must be valid base64, which "#" is not.
        QTest::newRow("linux manifest not base64")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"https://a/c.deb\", \"manifest\": \"#\"}}");
        QTest::newRow("linux manifest signature not base64")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"https://a/c.deb\", \"manifestSig\": \"#\"}}");
        // The file's suffix picks the program that opens it: only packages are downloaded.
        QTest::newRow("linux url a script")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"https://a/dorvo.sh\"}}");
        QTest::newRow("linux url a desktop entry")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"https://a/dorvo.desktop\"}}");
        // Only the last suffix counts, so ".deb.jar" is refused.
        QTest::newRow("linux url a package in disguise")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/b\"}, \"linux\": {\"url\": \"https://a/dorvo.deb.jar\"}}");
        QTest::newRow("linux url without suffix")
            << QByteArray("{\"version\": \"2\", \"windows\": {\"url\": \"https://a/dorvo\"}, \"linux\": {\"url\": \"https://a/dorvo\"}}");
    }

    void badFeed()
    {
        QFETCH(QByteArray, feed);
        // The empty third argument is the package key; these rows fail on shape alone.
        QVERIFY_THROWS_EXCEPTION(BadReleaseFeed, readRelease(feed, QStringLiteral("linux"), {}));
    }

    void linuxPackageKinds_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("suffix"); // "": not a package
        QTest::newRow("deb") << QStringLiteral("https://a/dorvo_2.0_amd64.deb") << QStringLiteral(".deb");
        // Matching ignores case and returns the canonical spelling: DORVO.DEB gives ".deb", and
        // .appimage gives ".AppImage".
        QTest::newRow("deb, upper case") << QStringLiteral("https://a/DORVO.DEB") << QStringLiteral(".deb");
        QTest::newRow("rpm") << QStringLiteral("https://a/dorvo-2.0.x86_64.rpm") << QStringLiteral(".rpm");
        QTest::newRow("AppImage") << QStringLiteral("https://a/Dorvo-2.0.appimage") << QStringLiteral(".AppImage");
        // Only the URL path counts; x.deb in the query does not make get.sh a package.
        QTest::newRow("query does not count") << QStringLiteral("https://a/get.sh?f=x.deb") << QString();
        // A bare suffix with no name, a path ending in a slash and a .run file are not packages.
        QTest::newRow("only the suffix") << QStringLiteral("https://a/.deb") << QString();
        QTest::newRow("folder") << QStringLiteral("https://a/x.deb/") << QString();
        QTest::newRow("executable") << QStringLiteral("https://a/dorvo.run") << QString();
    }

    void linuxPackageKinds()
    {
        QFETCH(QString, url);
        QFETCH(QString, suffix);
        // An empty expected suffix stands for no result, matched through value_or(QString()).
        QCOMPARE(linuxPackageSuffix(QUrl(url)).value_or(QString()), suffix);
    }

    // What the build's package key vouches for: a manifest is read only when it is this product's,
    // for this system, well formed, and signed over its exact bytes.
    void manifestChecks_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<int>("signedBy"); // 0: the maker, 1: another key, 2: nobody (no signature), 3: the maker, over other bytes
        QTest::addColumn<QString>("refusal"); // "": read
        const auto file = QByteArray("package");
        // One genuine manifest for 3.1.0 build 12 over the bytes "package", reused by the
        // signature rows.
        const auto good = PackageSigner::manifest(QStringLiteral("3.1.0"), 12, QStringLiteral("linux"), file);
        QTest::newRow("genuine") << good << 0 << QString();
        QTest::newRow("another key") << good << 1 << QStringLiteral("not signed by the package key");
        QTest::newRow("no signature") << good << 2 << QStringLiteral("no signed release manifest");
        // Code 3 keeps the maker's signature but swaps in a copy reading 9.1.0, so the signature
        // no longer covers the bytes.
        QTest::newRow("changed after signing") << good << 3 << QStringLiteral("not signed by the package key");
        QTest::newRow("another product")
            << PackageSigner::manifest(QStringLiteral("3.1.0"), 12, QStringLiteral("linux"), file, QStringLiteral("other"))
            << 0 << QStringLiteral("another product");
        QTest::newRow("another system") << PackageSigner::manifest(QStringLiteral("3.1.0"), 12, QStringLiteral("windows"), file)
                                        << 0 << QStringLiteral("another system");
        QTest::newRow("not an object") << QByteArray("[\"3.1.0\"]") << 0 << QStringLiteral("not a JSON object");
        // Malformed manifests are refused with the offending member's name, in quotes, in the
        // message.
        QTest::newRow("version a number")
            << QByteArray("{\"product\": \"dorvo\", \"platform\": \"linux\", \"version\": 3, \"sha256\": \"") + QByteArray(64, 'a') + "\"}"
            << 0 << QStringLiteral("\"version\"");
        QTest::newRow("build negative")
            << QByteArray("{\"product\": \"dorvo\", \"platform\": \"linux\", \"version\": \"3\", \"build\": -1, \"sha256\": \"")
                   + QByteArray(64, 'a') + "\"}"
            << 0 << QStringLiteral("\"build\"");
        QTest::newRow("build a text")
            << QByteArray("{\"product\": \"dorvo\", \"platform\": \"linux\", \"version\": \"3\", \"build\": \"9\", \"sha256\": \"")
                   + QByteArray(64, 'a') + "\"}"
            << 0 << QStringLiteral("\"build\"");
        // sha256 must be exactly 64 hex digits. Each of 63 characters, 'g's, or a trailing escaped
        // line break is refused.
        QTest::newRow("digest short")
            << QByteArray("{\"product\": \"dorvo\", \"platform\": \"linux\", \"version\": \"3\", \"sha256\": \"") + QByteArray(63, 'a') + "\"}"
            << 0 << QStringLiteral("\"sha256\"");
        QTest::newRow("digest not hex")
            << QByteArray("{\"product\": \"dorvo\", \"platform\": \"linux\", \"version\": \"3\", \"sha256\": \"") + QByteArray(64, 'g') + "\"}"
            << 0 << QStringLiteral("\"sha256\"");
        QTest::newRow("digest with a line break")
            << QByteArray("{\"product\": \"dorvo\", \"platform\": \"linux\", \"version\": \"3\", \"sha256\": \"") + QByteArray(64, 'a') + "\\n\"}"
            << 0 << QStringLiteral("\"sha256\"");
    }

    void manifestChecks()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(int, signedBy);
        QFETCH(QString, refusal);
        const PackageSigner maker;
        QByteArray members;
        if (signedBy == 0)
            members = maker.manifestMembers(manifest);
        if (signedBy == 1)
            members = PackageSigner().manifestMembers(manifest);
        if (signedBy == 2)
            members = "\"manifest\": \"" + manifest.toBase64() + '"';
        // Replaces the manifest's base64 inside the signed members with that of a 9.1.0 copy,
        // leaving the old signature in place.
        if (signedBy == 3)
            members = maker.manifestMembers(manifest).replace(manifest.toBase64(), QByteArray(manifest).replace("3.1.0", "9.1.0").toBase64());
        // The feed's own version, build and digest say something else: only the manifest counts.
        const auto feed = "{\"version\": \"9.9.9\", \"build\": 99, \"windows\": {\"url\": \"https://a/b.exe\"},"
                          " \"linux\": {\"url\": \"https://a/dorvo.deb\", \"sha256\": \"" + QByteArray(64, 'b') + "\", " + members + "}}";
        // A refusal must throw UntrustedRelease whose message contains the row's text; reaching
        // QFAIL means the manifest was read.
        if (!refusal.isEmpty()) {
            try {
                readRelease(feed, QStringLiteral("linux"), maker.publicKey());
                QFAIL("an untrusted manifest was read");
            } catch (const UntrustedRelease& error) {
                QVERIFY2(QString::fromUtf8(error.what()).contains(refusal), error.what());
            }
            return;
        }
        // So version, build and digest come out as 3.1.0, 12 and the SHA-256 of "package", not
        // 9.9.9, 99 and the b digest.
        const auto release = readRelease(feed, QStringLiteral("linux"), maker.publicKey());
        QVERIFY(release && release->verified);
        QCOMPARE(release->version, QStringLiteral("3.1.0"));
        QCOMPARE(release->build, qint64(12));
        QCOMPARE(release->sha256.value_or(QString()),
                 QString::fromLatin1(QCryptographicHash::hash("package", QCryptographicHash::Sha256).toHex()));
        // Without a key in the build the feed is only read to announce its release.
        const auto announced = readRelease(feed, QStringLiteral("linux"), {});
        // Nothing is verified without a key, so the feed's own 9.9.9 is reported.
        QVERIFY(announced && !announced->verified);
        QCOMPARE(announced->version, QStringLiteral("9.9.9"));
    }

    void feedMembers()
    {
        const auto feed = QByteArray("{\"version\": \"2.1\", \"build\": 41.9, \"notes\": \"One line\","
            " \"windows\": {\"url\": \"https://a/Setup.ZIP\", \"sha256\": \"")
                          + QByteArray(64, 'A') + "\"}}";
        // A fractional build of 41.9 is cut to 41, a single-string notes becomes a one-item list,
        // and the upper-case digest is stored in lower case.
        const auto release = readRelease(feed, QStringLiteral("windows"), {});
        QVERIFY(release);
        QCOMPARE(release->build, qint64(41));
        QCOMPARE(release->notes, QStringList{QStringLiteral("One line")});
        QCOMPARE(release->sha256.value_or(QString()), QString(64, QLatin1Char('a')));
        // A digest that is not 64 characters long is no digest.
        const auto short63 = QByteArray(feed).replace(QByteArray(64, 'A'), QByteArray(63, 'a'));
        // The short digest leaves sha256 empty rather than refusing the feed.
        QVERIFY(!readRelease(short63, QStringLiteral("windows"), {})->sha256);
        // Nothing is offered to a system the feed has no download for.
        QVERIFY(!readRelease(feed, QStringLiteral("linux"), {}));
    }

    void checkFindsAndInstalls()
    {
        Site site;
        // No schedule of automatic checks runs here: the check below is the user's.
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("Dorvo looks for updates when you ask."));
        // The manual check leaves the release on offer: phase available, banner shown, and only
        // the text note kept from ["Faster pairing", 3].
        site.check();
        QCOMPARE(site.updater->phase(), UpdatePhase::available);
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("Dorvo 99.0.0 is ready to install."));
        QVERIFY(site.updater->showBanner());
        QCOMPARE(site.updater->release()->notes, QStringList{QStringLiteral("Faster pairing")});

        QList<double> progress;
        QList<UpdatePhase> phases;
        QString launchingStatus;
        qsizetype requestsWhileBusy = -1;
        // Samples state on each changed signal during install: phases, download progress and the
        // launching sentence. The first time the verifying phase is seen, it also tries to start
        // more work.
        connect(site.updater.get(), &Updater::changed, this, [&] {
            phases << site.updater->phase();
            if (site.updater->phase() == UpdatePhase::downloading)
                progress << site.updater->progress();
            if (site.updater->phase() == UpdatePhase::launching)
                launchingStatus = updateStatus(*site.updater);
            if (site.updater->phase() == UpdatePhase::verifying && requestsWhileBusy < 0) {
                // Busy: neither a check nor another install starts.
                requestsWhileBusy = site.server->seen().size();
                auto checking = site.updater->check();
                auto installing = site.updater->install();
                // Both coroutines must finish at once and the server must see no new request: a
                // busy updater starts neither a check nor an install.
                QVERIFY(checking.isReady() && installing.isReady());
                QCOMPARE(site.server->seen().size(), requestsWhileBusy);
            }
        });
        site.install();
        QCOMPARE(site.launched, QStringList{site.downloaded()});
        QCOMPARE(launchingStatus, QStringLiteral("Opening the installer…"));
        QVERIFY(phases.contains(UpdatePhase::verifying));
        // Positive only if the verifying branch ran, after at least the feed request.
        QVERIFY(requestsWhileBusy > 0);
        // Needs more than two samples. Every step after the first rises by at least 0.01, and the
        // last is above 0.98, which caps the samples at about a hundred.
        QVERIFY(progress.size() > 2);
        for (qsizetype i = 1; i < progress.size(); ++i)
            QVERIFY2(progress[i] - progress[i - 1] >= 0.01 || i == 1, "progress moves in steps of at least 1 %");
        QVERIFY(progress.last() > 0.98);
        QFile file(site.downloaded());
        // Masking out owner and user read/write must leave nothing, so the saved package grants no
        // group, other or execute rights.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file is byte for byte the served package.
        QCOMPARE(file.readAll(), site.package);

        // The installer runs beside the program and has the package now: the program is free to
        // look for updates again and offers nothing until it finds something.
        QCOMPARE(site.updater->phase(), UpdatePhase::idle);
        QVERIFY(!site.updater->release());
        QVERIFY(!site.updater->showBanner());
        QCOMPARE(updateStatus(*site.updater), QStringLiteral("Opened the installer for Dorvo 99.0.0."));
        const auto requests = site.server->seen().size();
        site.check();
        // A new check costs exactly one request, the feed, and finds the release again.
        QCOMPARE(site.server->seen().size(), requests + 1);
        QCOMPARE(site.updater->phase(), UpdatePhase::available);
    }

    void downloadStatusShowsPercent()
    {
        Site site;
        site.check();
        QString seen;
        // Keeps the first status past 40 % of the download, so the sentence carries a real
        // percentage after the version and a middle dot.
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
        // kind picks how installFailures spoils the download. shown is the user's sentence; logged
        // is what follows "update failed: " in the log.
        QTest::newRow("digest mismatch") << 0 << QStringLiteral("The download didn't match. Try again in a moment.")
                                         << QStringLiteral("The download didn't match");
        QTest::newRow("another file than the manifest's")
            << 1 << QStringLiteral("The download didn't match. Try again in a moment.") << QStringLiteral("The download didn't match");
        QTest::newRow("stalled") << 4 << couldNotDownload << QStringLiteral("no data for");
        QTest::newRow("cut short") << 5 << couldNotDownload << QStringLiteral("download cut short");
        QTest::newRow("not found") << 6 << couldNotDownload << QStringLiteral("HTTP 404");
        // Empty logged text, so only the log prefix is checked.
        QTest::newRow("redirect to http") << 7 << couldNotDownload << QString();
    }

    void installFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        Site site;
        // A raw response that promises 1000 bytes and carries 500.
        const auto cut = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n") + QByteArray(500, 'p');
        switch (kind) {
        case 0:
            // The maker signed another file than the one served.
            site.offer(QStringLiteral("99.0.0"), site.downloadWith(site.signer.manifestMembers(PackageSigner::manifest(
                                                     QStringLiteral("99.0.0"), 7, QStringLiteral("linux"), "another package"))));
            break;
        case 1:
            // The served file changed; the feed's own digest, unsigned, says it is fine.
            site.download = [&site] { return ScriptedReply{200, QByteArray(site.package).replace(0, 1, "q")}; };
            // The unsigned feed digest matches the altered file, but the signed manifest's digest
            // of the original decides, so the install must fail.
            site.offer(QStringLiteral("99.0.0"),
                       site.signedPackage(QStringLiteral("99.0.0"),
                                          ", \"sha256\": \"" + QCryptographicHash::hash(QByteArray(site.package).replace(0, 1, "q"),
                                                                                        QCryptographicHash::Sha256).toHex() + '"'));
            break;
        case 4:
            // Sends the short response as raw bytes; with the 400 ms stall limit this row expects
            // "no data for".
            site.download = [cut] { return ScriptedReply{200, {}, {}, cut}; };
            break;
        case 5:
            // The same bytes with the last flag set; this row expects "download cut short" instead
            // of a stall.
            site.download = [cut] { return ScriptedReply{200, {}, {}, cut, true}; };
            break;
        case 6:
            site.download = [] { return ScriptedReply{404, "gone"}; };
            break;
        case 7:
            site.download = [] {
                // Status 0 with raw bytes: a redirect from the package URL to plain http.
                return ScriptedReply{0, {}, {}, QByteArray("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/x.deb\r\nContent-Length: 0\r\n\r\n")};
            };
            break;
        }
        site.check();
        // The offer is still accepted; each failure only shows during install.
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
        // A 63-character sha256 beside the signed manifest is ignored, and the install still
        // launches.
        site.offer(QStringLiteral("99.0.0"), site.signedPackage(QStringLiteral("99.0.0"), ", \"sha256\": \"" + QByteArray(63, 'b') + '"'));
        site.check();
        site.install();
        QCOMPARE(site.launched, QStringList{site.downloaded()});
    }

    void downloadNeverFollowsAPlantedLink()
    {
        Site site;
        const auto victim = site.dir.filePath(QStringLiteral("victim"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        // A symbolic link sits at the download path, pointing at another file. The install must
        // replace the link rather than write through it.
        QVERIFY(QFile::link(victim, site.downloaded()));
        site.check();
        site.install();
        QCOMPARE(site.launched, QStringList{site.downloaded()});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
        QVERIFY(!QFileInfo(site.downloaded()).isSymLink());
    }

    // An old package, genuinely signed once, offered again under a newer version: the version the
    // maker signed counts, and it is not newer.
    void olderSignedPackageIsNotOfferedAsNewer()
    {
        Site site;
        site.offer(QStringLiteral("99.0.0"), site.signedPackage(QStringLiteral("0.0.1")));
        // Raising the feed's build to 999 does not help; only the manifest's 0.0.1 build 7 is
        // compared with the running program.
        site.feed.replace("\"build\": 7", "\"build\": 999");
        site.check();
        QCOMPARE(site.updater->phase(), UpdatePhase::upToDate);
        QVERIFY(!site.updater->release());
        // With nothing on offer, install requests no package.
        site.install();
        QCOMPARE(site.packageRequests(), 0);
        QVERIFY(site.launched.isEmpty());
    }

    // A download the package key does not vouch for is not offered at all.
    void untrustedOffers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("logged");
        QTest::newRow("no manifest") << 0 << QStringLiteral("the download has no signed release manifest");
        QTest::newRow("signed by another key") << 1 << QStringLiteral("release manifest is not signed by the package key");
        QTest::newRow("the other system's manifest") << 2 << QStringLiteral("release manifest is for another system");
        QTest::newRow("version raised after signing") << 3 << QStringLiteral("release manifest is not signed by the package key");
    }

    void untrustedOffers()
    {
        QFETCH(int, kind);
        QFETCH(QString, logged);
        Site site;
        const auto manifest = PackageSigner::manifest(QStringLiteral("99.0.0"), 7, QStringLiteral("linux"), site.package);
        // Kind 0 leaves only an unsigned digest. Kind 1 signs with a fresh key, kind 2 signs a
        // windows manifest, and kind 3 signs a 0.0.1 manifest and then swaps in the 99.0.0 bytes.
        QByteArray members = "\"sha256\": \"" + QCryptographicHash::hash(site.package, QCryptographicHash::Sha256).toHex() + '"';
        if (kind == 1)
            members = PackageSigner().manifestMembers(manifest);
        if (kind == 2)
            members = site.signer.manifestMembers(PackageSigner::manifest(QStringLiteral("99.0.0"), 7, QStringLiteral("windows"), site.package));
        if (kind == 3) {
            const auto older = PackageSigner::manifest(QStringLiteral("0.0.1"), 7, QStringLiteral("linux"), site.package);
            members = site.signer.manifestMembers(older).replace(older.toBase64(), manifest.toBase64());
        }
        site.offer(QStringLiteral("99.0.0"), site.downloadWith(members));
        LogCapture log;
        // Even a manual check ends in failed, with no release and no banner.
        site.check(true);
        QCOMPARE(site.updater->phase(), UpdatePhase::failed);
        QVERIFY(!site.updater->release());
        QVERIFY(!site.updater->showBanner());
        QVERIFY2(log.has(QStringLiteral("Dorvo: update check failed: ") + logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
        site.install();
        QCOMPARE(site.packageRequests(), 0);
        QVERIFY(site.launched.isEmpty());
    }

    // A build without a package key cannot tell a genuine download: it announces the release and
    // opens the download page instead of downloading anything.
    void withoutKeyTheDownloadPageOpens()
    {
        Site site;
        site.config.trust.packageKey.clear();
        site.rebuild();
        // An automatic check still announces the release, but canInstall stays false.
        site.check(false);
        QCOMPARE(site.updater->phase(), UpdatePhase::available);
        QVERIFY(site.updater->showBanner());
        QVERIFY(!site.updater->canInstall());
        QCOMPARE(updateStatus(*site.updater),
                 QStringLiteral("Dorvo 99.0.0 is out. Get it from ") + siteDisplayName() + QStringLiteral("/ostrel/dorvo."));
        // install opens the download page and stays available, with no package request and no
        // file.
        site.install();
        QCOMPARE(site.opened, QStringList{site.config.downloadPage});
        QCOMPARE(site.updater->phase(), UpdatePhase::available);
        QCOMPARE(site.packageRequests(), 0);
        QVERIFY(site.launched.isEmpty());
        QVERIFY(!QFile::exists(site.downloaded()));
        // With the key the same feed is installed.
        site.config.trust.packageKey = site.signer.publicKey();
        // The restored key only takes effect in a newly built updater.
        site.rebuild();
        site.check(false);
        QVERIFY(site.updater->canInstall());
    }

    void feedWithoutThisSystemOffersNothing()
    {
        Site site;
        // The feed has only a windows download, so a linux updater reports up to date.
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
        // Reaches upToDate with an older offer first, so the offline checks start from a known
        // phase.
        site.offer(QStringLiteral("0.0.1"), site.signedPackage(QStringLiteral("0.0.1")));
        site.check(false);
        QCOMPARE(site.updater->phase(), UpdatePhase::upToDate);

        // Offline: an automatic check leaves the phase alone, a manual one shows the sentence.
        site.server.reset();
        // With the server destroyed the feed cannot be reached, and the automatic check only logs.
        LogCapture log;
        site.check(false);
        QCOMPARE(site.updater->phase(), UpdatePhase::upToDate);
        QVERIFY(log.has(QStringLiteral("Dorvo: update check failed: ")));
        // The manual check switches to failed and shows the unreachable sentence.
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
        // The reply for /other.json: that target is not the feed, so Site's routing hands it to
        // download().
        std::optional<ScriptedReply> reply;
        if (kind == 1)
            reply = ScriptedReply{0, {}, {}, QByteArray("HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/v.json\r\nContent-Length: 0\r\n\r\n")};
        if (kind == 2)
            reply = ScriptedReply{200, "{\"version\": \"9\", \"windows\": {\"url\": \"http://a/b.exe\"}}"};
        if (kind == 3)
            reply = ScriptedReply{500, "{}"};
        // A bare config with no key, folder or callbacks, since only checks run.
        Updater::Config config;
        // Kind 0 aims plain http at the server's port, and the server must see no request at all.
        config.feed = kind == 0 ? QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(site.server->port()).arg(feedPath))
                                : feedUrl(*site.server, QStringLiteral("/other.json"));
        config.downloadKey = QStringLiteral("linux");
        // Copied into the lambda. Kind 0 leaves it empty, and the server sees no request in that
        // case.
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
        // snooze records the offered version and hides the banner; an automatic check of the same
        // version keeps it hidden.
        site.updater->snooze();
        QCOMPARE(site.updater->snoozed().value_or(QString()), QStringLiteral("99.0.0"));
        QVERIFY(!site.updater->showBanner());
        site.check(false);
        QVERIFY(!site.updater->showBanner());
        // Another version is not snoozed.
        site.offer(QStringLiteral("99.1.0"), site.signedPackage(QStringLiteral("99.1.0")));
        // A newer offer is not covered by the snooze.
        site.check(false);
        QVERIFY(site.updater->showBanner());
        site.updater->snooze();
        // A manual check clears the snooze and brings the banner back.
        site.check(true);
        QVERIFY(!site.updater->snoozed());
        QVERIFY(site.updater->showBanner());
    }
};

QTEST_GUILESS_MAIN(UpdaterTest)
#include "updater_test.moc"
