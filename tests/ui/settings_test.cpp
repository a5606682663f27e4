/*
 * Drives the desktop settings dialog and the update banner in a QQuickView through Qt Test slots,
 * which run in declaration order and share one state. That state is the temporary home, the
 * singletons configured in initTestCase, the open dialog and the updater's phase. A scripted feed
 * server answers the version feed, the apps list and the package download through _answer, and the
 * tests steer those replies by setting _version, _holdFeed and _cutDownload. Each slot finds QML
 * items by objectName, clicks them, and checks DesktopSettings, settings.json on disk or the
 * updater. The order matters: browsingOnWithFolders expects no apps request before lowerSections
 * scrolls down, updatePhases leaves 9.4.0 available for bannerAndInstall, and controlQQuits must
 * come last.
 */
#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"
#include "desktop/desktop_tray.h"
#include "desktop/entry.h"
#include "desktop/more_apps.h"
#include "desktop/updater.h"
#include "support/feed_server.h"
#include "support/package_signer.h"
#include "support/pickers.h"
#include "support/pixels.h"
#include "support/screens.h"
#include "ui/common/theme.h"

#include <QDir>

#include <atomic>
#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// The same 300,000 bytes are signed into the feed's manifest and served as the download, so a full
// download matches its manifest while a cut one stops at 150,000 bytes.
const QByteArray package(300'000, 'p');

// A single function-local signer: its public key goes into the updater's trust config and its
// manifests go into the feed, so both sides use the same key.
const PackageSigner& packageSigner()
{
    static const PackageSigner signer;
    return signer;
}
} // namespace

// The settings dialog and the update banner against a feed server on loopback: each state is
// checked and kept as a picture in grabs/ for a person to look at.
class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The feed server is made first because every feed URL below is built from it, and all
    // singletons are configured before showRootView so the QML finds them ready.
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        // Replies come from _answer on each request, so later tests change what the server says by
        // changing members, not the server.
        _feed = makeFeedServer([this](const SeenRequest& request) { return _answer(request); });
        // The feed starts out offering 0.0.1, which updatePhases expects the updater to report as
        // up to date.
        _version = QStringLiteral("0.0.1");

        DesktopSettings::configureInstance(_home.path());
        MoreApps::configureInstance({_home.filePath(QStringLiteral("more_apps.json")), {},
                                     feedUrl(*_feed, QStringLiteral("/ostrel/dorvo/more-apps.json"))});
        Updater::Config config;
        config.feed = feedUrl(*_feed, QStringLiteral("/ostrel/dorvo/version.json"));
        config.downloadDir = _home.path();
        config.downloadKey = QStringLiteral("linux");
        // These 1500 ms limits keep a held feed reply and a stalled download well inside the 5000
        // ms and 6000 ms waits in updatePhases and bannerAndInstall.
        config.feedReplyLimit = std::chrono::milliseconds(1500);
        config.stallLimit = std::chrono::milliseconds(1500);
        config.trust.packageKey = packageSigner().publicKey();
        // No installer is run: the launch hook grabs the updates section, checks its caption and
        // returns true, and bannerAndInstall then waits for handedOver().
        config.launch = [this](const QString&) {
            grabUpdates(QStringLiteral("settings-updates-launching.png"), QStringLiteral("Opening the installer…"));
            return true;
        };
        Updater::configureInstance(config);

        // A shared folder that is gone, and the inbox itself in the list: it shows once.
        QDir(_home.path()).mkpath(QStringLiteral("Music"));
        QDir(_home.path()).mkpath(QStringLiteral("Inbox"));
        auto& settings = DesktopSettings::I();
        // The settings are loaded from the empty home before the three folders are added, and Gone
        // is added without ever being created.
        settings.load();
        settings.addFolder(_home.filePath(QStringLiteral("Music")));
        settings.addFolder(_home.filePath(QStringLiteral("Gone")));
        settings.addFolder(_home.filePath(QStringLiteral("Inbox")));

        Dorvo::Config controllerConfig;
        controllerConfig.dataDir = _home.path();
        Dorvo::configureInstance(std::move(controllerConfig));
        auto& controller = Dorvo::I();
        // The controller's inbox is the same folder that was also added as a shared folder.
        controller.inbox.emplace(_home.filePath(QStringLiteral("Inbox")));
        controller.me = Identity{QStringLiteral("pc"), QStringLiteral("Studio PC"), {}, {}, {}, {}};
        controller.ready = true;
        // The fields are set by hand, so changed is emitted for anything bound to the controller
        // to read them.
        Q_EMIT controller.changed();

        // The desktop's notification area comes and goes as `_trayThere` says.
        _tray = std::make_unique<DesktopTray>(Dorvo::I(), DesktopTray::Actions{[] { return DesktopSettings::I().closeToTray(); },
                                                                               nullptr, [this] { return _trayThere; }});
        DesktopTray::setInstance(_tray.get());
        // The tray's last callback reads _trayThere, which withoutANotificationArea flips.
        _tray->init();

        QVERIFY(showRootView(_view));
        _dialog = _view.rootObject()->findChild<QObject*>(QStringLiteral("settingsDialog"));
        QVERIFY(_dialog);
        // Opacity and scale are waited on until both reach 1.0, so the first grab does not catch
        // the dialog mid-animation.
        QMetaObject::invokeMethod(_dialog, "open");
        QTRY_COMPARE(_dialog->property("opacity").toDouble(), 1.0);
        QTRY_COMPARE(_dialog->property("scale").toDouble(), 1.0);
    }

    void browsingOnWithFolders()
    {
        QTest::qWait(400);
        const auto image = grab(QStringLiteral("settings-browse-on.png"));
        QVERIFY(pixelsLike(image, palette::lime) > 50);
        const auto rows = itemsNamed(item("sharedFolders"), QStringLiteral("folderRow"));
        // Every shared folder but the inbox, which shows only as the first row.
        QCOMPARE(rows.size(), DesktopSettings::I().folders().size() - 1);
        QStringList paths;
        for (auto* row : rows)
            paths << row->property("path").toString();
        // A folder that does not exist on disk is listed with the "missing · " prefix in front of
        // its path.
        QVERIFY(paths.contains(QStringLiteral("missing · ") + _home.filePath(QStringLiteral("Gone"))));
        QVERIFY(paths.contains(_home.filePath(QStringLiteral("Music"))));
        QCOMPARE(item("inboxRow")->property("path").toString(), _home.filePath(QStringLiteral("Inbox")));
        // The maker's list of apps is not asked for while its section is out of sight.
        QCOMPARE(_moreAppsAsked.load(), 0);
    }

    // Start-hidden stays set underneath, but while start-with-Windows is off its row is drawn at
    // 0.38 opacity with the switch shown off, and a click leaves the setting as it was.
    void startInTrayIsDimmedWhileStartWithWindowsIsOff()
    {
        QVERIFY(!DesktopSettings::I().startWithWindows());
        QVERIFY(DesktopSettings::I().startHidden());
        auto* row = item("startHidden");
        QTRY_COMPARE(row->opacity(), 0.38);
        QCOMPARE(row->findChild<QQuickItem*>(QStringLiteral("switch"))->property("value").toBool(), false);
        click(row);
        QVERIFY(DesktopSettings::I().startHidden());
    }

    // Each check reads settings.json through savedFlag, so every click must be written to disk at
    // once. Clicking either the row or its switch flips the setting.
    void togglesWriteThrough()
    {
        auto* row = item("closeToTray");
        const auto described = [row] {
            return row->findChild<QQuickItem*>(QStringLiteral("description"))->property("text").toString();
        };
        QVERIFY(described().startsWith(QStringLiteral("The × hides Dorvo.")));
        click(row);
        QCOMPARE(savedFlag("closeToTray"), false);
        QVERIFY(described().startsWith(QStringLiteral("The × quits Dorvo.")));
        click(row->findChild<QQuickItem*>(QStringLiteral("switch")));
        QCOMPARE(savedFlag("closeToTray"), true);

        click(item("browse"));
        QCOMPARE(savedFlag("browse"), false);
        QTRY_VERIFY(!item("sharedFolders")->isVisible());
        grab(QStringLiteral("settings-browse-off.png"));
        click(item("browse"));
        QCOMPARE(savedFlag("browse"), true);
        // Waiting for the list to grow past 100 px, not just for it to become visible, covers the
        // expand animation.
        QTRY_VERIFY(item("sharedFolders")->height() > 100);
    }

    // Without a notification area both tray settings are dimmed, one line says why, and the
    // close setting's words say what the × does there; once a tray appears they are live again.
    void withoutANotificationArea()
    {
        // The current value is kept so the test can show that a click on the dimmed row changes
        // nothing.
        const bool closeToTray = DesktopSettings::I().closeToTray();
        auto* row = item("closeToTray");
        const auto described = [row] {
            return row->findChild<QQuickItem*>(QStringLiteral("description"))->property("text").toString();
        };
        QVERIFY(!item("noTrayNote")->isVisible());
        _trayThere = false;
        // The timeout is twice the tray poll interval, so at least one poll sees the change.
        QTRY_VERIFY_WITH_TIMEOUT(item("noTrayNote")->isVisible(), 2 * DesktopTray::trayWatch.count());
        QTRY_COMPARE(row->opacity(), 0.38);
        QTRY_COMPARE(item("startHidden")->opacity(), 0.38);
        QCOMPARE(described(), QStringLiteral("The × minimises Dorvo. Phones can still send to you."));
        QCOMPARE(text("noTrayNote"), QStringLiteral("This desktop has no notification area, so Dorvo stays in the dock or task bar. "
                                                    "Quit with Ctrl+Q or Quit Dorvo below."));
        click(row);
        QCOMPARE(DesktopSettings::I().closeToTray(), closeToTray);
        QTest::qWait(300);
        grab(QStringLiteral("settings-no-tray.png"));

        _trayThere = true;
        QTRY_VERIFY_WITH_TIMEOUT(!item("noTrayNote")->isVisible(), 2 * DesktopTray::trayWatch.count());
        QTRY_COMPARE(row->opacity(), 1.0);
        QVERIFY(described().startsWith(QStringLiteral("The × ")));
        QVERIFY(!described().contains(QStringLiteral("minimises")));
    }

    // Finds the Gone row by its "missing · " prefix and "/Gone" suffix. It then invokes the stop
    // button's clicked signal directly, which needs no scrolling or mouse position.
    void stopSharing()
    {
        const auto rows = itemsNamed(item("sharedFolders"), QStringLiteral("folderRow"));
        const auto gone = std::find_if(rows.begin(), rows.end(), [](QQuickItem* row) {
            const auto path = row->property("path").toString();
            return path.startsWith(QStringLiteral("missing · ")) && path.endsWith(QStringLiteral("/Gone"));
        });
        QVERIFY(gone != rows.end());
        QMetaObject::invokeMethod(itemsNamed(*gone, QStringLiteral("stopSharing")).value(0), "clicked");
        QTRY_COMPARE(itemsNamed(item("sharedFolders"), QStringLiteral("folderRow")).size(), rows.size() - 1);
        QVERIFY(!DesktopSettings::I().folders().contains(_home.filePath(QStringLiteral("Gone"))));
    }

    // "Add a folder" opens the chooser over the window; the folder chosen there is shared.
    void addAFolderThroughTheChooser()
    {
        QVERIFY(QDir(_home.path()).mkpath(QStringLiteral("Chosen/Trips")));
        auto* chooser = item("sharedFolders")->findChild<QObject*>(QStringLiteral("folderPicker"));
        QVERIFY(chooser);
        // The chooser is pointed at Chosen beforehand, so Trips is among the entries
        // chooseInChooser picks from.
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(_home.filePath(QStringLiteral("Chosen"))));
        // click aims at the item's place in the window, so the button is scrolled into view first.
        scrollTo(item("addFolder"));
        click(item("addFolder"));
        QTRY_VERIFY(chooser->property("visible").toBool());
        QTest::qWait(300);
        grab(QStringLiteral("settings-folder-chooser.png"));
        QVERIFY(chooseInChooser(_view, QStringLiteral("Trips")));
        QTRY_VERIFY(DesktopSettings::I().folders().contains(_home.filePath(QStringLiteral("Chosen/Trips"))));
        QVERIFY(!item("pickerProblem")->isVisible());
    }

    // "Check for updates automatically" is on by default; off, the updater has no schedule (no
    // check at start either) and says it looks when asked; on again, the schedule is back.
    void updateChecksFollowTheSwitch()
    {
        auto& updater = Updater::I();
        // The setting starts at its default and is then forced on. followUpdateChecksSetting ties
        // the updater's schedule to the setting, so each later click turns the schedule on or off.
        QCOMPARE(DesktopSettings::I().autoUpdateChecks(), DesktopSettings::autoUpdateChecksByDefault());
        DesktopSettings::I().setAutoUpdateChecks(true);
        followUpdateChecksSetting(DesktopSettings::I(), updater);
        QVERIFY(updater.scheduled());
        auto* row = item("autoUpdateChecks");
        scrollTo(row);
        click(row);
        QCOMPARE(savedFlag("autoUpdateChecks"), false);
        QVERIFY(!updater.scheduled());
        auto* toggle = row->findChild<QQuickItem*>(QStringLiteral("switch"));
        // The switch's t property runs from 0.0 (off) to 1.0 (on) as the thumb animates, and
        // waiting on it keeps the grab from catching the thumb mid-slide.
        QTRY_COMPARE(toggle->property("t").toReal(), 0.0); // the thumb has slid across
        grabUpdates(QStringLiteral("settings-updates-off.png"), QStringLiteral("Dorvo looks for updates when you ask."));
        click(row);
        QCOMPARE(savedFlag("autoUpdateChecks"), true);
        QVERIFY(updater.scheduled());
        QTRY_COMPARE(toggle->property("t").toReal(), 1.0);
        grabUpdates(QStringLiteral("settings-updates-idle.png"), QStringLiteral("Dorvo looks for updates on its own every few hours."));
        // The last click leaves automatic checks off, the state updatePhases starts from.
        click(row);
        QVERIFY(!updater.scheduled());
    }

    void updatePhases()
    {
        auto& updater = Updater::I();
        // This test runs no schedule of automatic checks.
        grabUpdates(QStringLiteral("settings-updates-by-hand.png"), QStringLiteral("Dorvo looks for updates when you ask."));

        // While _holdFeed is set, _answer returns std::nullopt for the version feed, and the check
        // is expected to move from checking to failed within 5000 ms.
        _holdFeed = true;
        clickUpdates("checkNow");
        QTRY_COMPARE(updater.phase(), UpdatePhase::checking);
        grabUpdates(QStringLiteral("settings-updates-checking.png"), QStringLiteral("Checking for updates…"));
        QVERIFY(item("updates")->findChild<QQuickItem*>(QStringLiteral("updateSpinner")));
        QTRY_COMPARE_WITH_TIMEOUT(updater.phase(), UpdatePhase::failed, 5000);
        grabUpdates(QStringLiteral("settings-updates-failed-check.png"), QStringLiteral("Couldn't reach "));
        _holdFeed = false;

        clickUpdates("checkNow");
        QTRY_COMPARE(updater.phase(), UpdatePhase::upToDate);
        grabUpdates(QStringLiteral("settings-updates-up-to-date.png"), QStringLiteral("You're on the latest version."));

        // The feed now offers 9.4.0, and the available state it causes is what bannerAndInstall
        // starts from.
        _version = QStringLiteral("9.4.0");
        clickUpdates("checkNow");
        QTRY_COMPARE(updater.phase(), UpdatePhase::available);
        grabUpdates(QStringLiteral("settings-updates-available.png"), QStringLiteral("Dorvo 9.4.0 is ready to install."));
    }

    void bannerAndInstall()
    {
        auto& updater = Updater::I();
        // Closing the dialog uncovers the main window, where the update strip has to open above 40
        // px.
        QMetaObject::invokeMethod(_dialog, "close");
        QTRY_VERIFY(!_dialog->property("visible").toBool());
        QTRY_VERIFY(item("updateStrip")->height() > 40);
        QTest::qWait(400);
        auto image = grab(QStringLiteral("banner-available.png"));
        QCOMPARE(text("bannerMessage"), QStringLiteral("Dorvo 9.4.0 is out"));
        QVERIFY(item("later")->isVisible() && item("updateNow")->isVisible());

        // A download that stops half way: the percentage and the bar, no buttons; then the failure.
        _cutDownload = true;
        QString downloadingText;
        // The lambda captures locals by reference, so it is disconnected before they go out of
        // scope. The empty-text guard makes it grab only once, the first time progress passes 0.3,
        // which the half-sent package can reach without finishing.
        auto watch = connect(&updater, &Updater::changed, this, [&] {
            if (updater.phase() == UpdatePhase::downloading && updater.progress() > 0.3 && downloadingText.isEmpty()) {
                downloadingText = text("bannerMessage");
                QVERIFY(!item("later")->isVisible());
                QVERIFY(item("updateProgress")->isVisible());
                grab(QStringLiteral("banner-downloading.png"));
            }
        });
        click(item("updateNow"));
        QTRY_COMPARE_WITH_TIMEOUT(updater.phase(), UpdatePhase::failed, 6000);
        disconnect(watch);
        QVERIFY2(downloadingText.startsWith(QStringLiteral("Downloading Dorvo 9.4.0 · ")), qPrintable(downloadingText));
        QTest::qWait(100);
        grab(QStringLiteral("banner-failed.png"));
        QCOMPARE(text("bannerMessage"), QStringLiteral("Couldn't download the update. Check your connection and try again."));
        QCOMPARE(item("updateNow")->property("label").toString(), QStringLiteral("Try again"));
        QVERIFY(item("later")->isVisible());

        // Try again, in the settings: it verifies and hands the package over.
        _cutDownload = false;
        QMetaObject::invokeMethod(_dialog, "open");
        QTRY_COMPARE(_dialog->property("opacity").toDouble(), 1.0);
        grabUpdates(QStringLiteral("settings-updates-failed.png"), QStringLiteral("Couldn't download the update."));
        bool sawVerifying = false;
        // The same connection handle is reused. Verifying is grabbed once, but the downloading
        // grab repeats on every change past 0.5 and overwrites the same file each time.
        watch = connect(&updater, &Updater::changed, this, [&] {
            if (updater.phase() == UpdatePhase::verifying && !sawVerifying) {
                sawVerifying = true;
                grabUpdates(QStringLiteral("settings-updates-verifying.png"), QStringLiteral("Checking the signature…"));
            }
            if (updater.phase() == UpdatePhase::downloading && updater.progress() > 0.5)
                grabUpdates(QStringLiteral("settings-updates-downloading.png"), QStringLiteral("Downloading Dorvo 9.4.0 · "));
        });
        clickUpdates("installUpdate");
        // handedOver() is set once the launch hook has returned true.
        QTRY_VERIFY_WITH_TIMEOUT(updater.handedOver().has_value(), 6000);
        disconnect(watch);
        QVERIFY(sawVerifying);
        // The installer has it now: the banner goes and the settings offer to check again.
        QCOMPARE(updater.phase(), UpdatePhase::idle);
        // When the banner goes, its parent shrinks to a height of 0.
        QTRY_COMPARE(item("updateStrip")->parentItem()->height(), 0.0);
        grabUpdates(QStringLiteral("settings-updates-handed-over.png"), QStringLiteral("Opened the installer for Dorvo 9.4.0."));
        QVERIFY(item("checkNow")->isVisible());
        // Only checks that the banner grab from the start of this test was taken.
        QVERIFY(image.width() > 0);
    }

    void lowerSections()
    {
        auto* scroll = item("settingsScroll");
        // Scrolls to the very end (contentY = contentHeight − visible height), which brings the
        // apps section into sight and so makes the first request to the apps feed.
        scroll->setProperty("contentY", scroll->property("contentHeight").toDouble() - scroll->height());
        QTRY_VERIFY(item("allApps")->isVisible());
        QTRY_VERIFY(_moreAppsAsked.load() > 0);
        QTest::qWait(300);
        grab(QStringLiteral("settings-bottom.png"));
        // The feed has no apps: only the closing card, filled.
        QCOMPARE(item("allApps")->property("name").toString(), QStringLiteral("See every Ostrel app"));
        QCOMPARE(item("allApps")->property("flat").toBool(), false);
    }

    // Ctrl+Q quits from anywhere in the window (last: the tray is quitting after it).
    void controlQQuits()
    {
        QVERIFY(!_tray->quitting());
        // The key is sent to the view itself, not to any focused item.
        QTest::keyClick(&_view, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(_tray->quitting());
    }

private:
    // Routes on the request path alone. The version feed is filled with _version, a package URL on
    // this same server, and manifest members signed for that version, the linux key and the
    // package. Because the updater's downloadKey is linux, only that entry is used.
    std::optional<ScriptedReply> _answer(const SeenRequest& request)
    {
        if (request.target == "/ostrel/dorvo/version.json") {
            if (_holdFeed)
                return std::nullopt;
            return ScriptedReply{200, QStringLiteral("{\"version\": \"%1\", \"notes\": [\"Pairing is faster\", \"Smaller\"],"
            " \"windows\": {\"url\": \"https://example.invalid/setup.exe\"},"
            " \"linux\": {\"url\": \"%2\", %3}}")
                                          .arg(_version, feedUrl(*_feed, QStringLiteral("/dorvo.deb")).toString(),
                                               QString::fromUtf8(packageSigner().manifestMembers(
                                                   PackageSigner::manifest(_version, 0, QStringLiteral("linux"), package))))
                                          .toUtf8()};
        }
        if (request.target == "/ostrel/dorvo/more-apps.json") {
            // Counts apps-list requests so tests can check when the list was fetched.
            ++_moreAppsAsked;
            return ScriptedReply{200, "{\"apps\": []}"};
        }
        if (request.target == "/dorvo.deb") {
            // The head is written by hand and declares the full 300,000 bytes.
            const auto head = QByteArray("HTTP/1.1 200 OK\r\nContent-Length: ") + QByteArray::number(package.size()) + "\r\n\r\n";
            if (_cutDownload)
                return ScriptedReply{200, {}, {}, head + package.left(package.size() / 2)};
            return ScriptedReply{200, package, "application/octet-stream"};
        }
        // Any other path gets a 404 with an empty JSON object.
        return ScriptedReply{404, "{}"};
    }

    // Looks under the root object first and then under the content item. A missing name calls
    // qFatal, which stops the whole run rather than failing a single test.
    QQuickItem* item(const char* name)
    {
        auto* found = _view.rootObject()->findChild<QQuickItem*>(QLatin1String(name));
        if (!found)
            found = _view.contentItem()->findChild<QQuickItem*>(QLatin1String(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }

    // The items below `root` in the scene (a repeater's rows are not its QObject children).
    static QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
    {
        // Walks childItems depth first, so matches come back at any depth. root itself is never
        // among them.
        QList<QQuickItem*> found;
        for (auto* child : root->childItems()) {
            if (child->objectName() == name)
                found << child;
            found << itemsNamed(child, name);
        }
        return found;
    }

    QString text(const char* name) { return item(name)->property("text").toString(); }

    void click(QQuickItem* target)
    {
        // The item's centre is mapped into the window, so an item scrolled out of sight gets a
        // click on whatever lies at that point.
        const auto centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(&_view, Qt::LeftButton, {}, centre);
    }

    void clickUpdates(const char* button)
    {
        showUpdates();
        click(item(button));
    }

    // Scrolls the dialog so that the item shows.
    void scrollTo(QQuickItem* target)
    {
        auto* scroll = item("settingsScroll");
        const auto contentY = scroll->property("contentY").toDouble();
        // Turns the target's offset inside the scroll view into a content position. For example, a
        // target 500 px down with contentY at 200 sits at 700, giving a contentY of 580 that
        // leaves 120 px above it, with 0 as the lower limit.
        const auto y = target->mapToItem(scroll, QPointF(0, 0)).y() + contentY;
        scroll->setProperty("contentY", std::max(0.0, y - 120));
    }

    void showUpdates() { scrollTo(item("updates")); }

    void grabUpdates(const QString& fileName, const QString& status)
    {
        showUpdates();
        // Only the caption's beginning is compared, so callers may pass a leading part such as
        // "Couldn't reach ".
        const auto caption = item("updates")->findChild<QQuickItem*>(QStringLiteral("caption"))->property("text").toString();
        QVERIFY2(caption.startsWith(status), qPrintable(caption));
        grab(fileName);
    }

    bool savedFlag(const char* key)
    {
        QFile file(_home.filePath(QStringLiteral("settings.json")));
        // A missing settings file gives false, the same as a key that is absent or off.
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // value() falls back to false when the key is absent, while text that is not JSON makes
        // parse throw.
        return nlohmann::json::parse(file.readAll().toStdString()).value(key, false);
    }

    QImage grab(const QString& fileName)
    {
        const auto image = _view.grabWindow();
        // GRABS_DIR is a string macro joined at compile time, and every grab is also returned to
        // the caller.
        image.save(QStringLiteral(GRABS_DIR "/") + fileName);
        return image;
    }

    // Declared first, so the temporary home is removed only after every other member has been
    // destroyed.
    QTemporaryDir _home;
    std::unique_ptr<DesktopTray> _tray;
    bool _trayThere = true;
    QQuickView _view;
    // Points into the view's QML scene and is not owned here.
    QObject* _dialog = nullptr;
    std::unique_ptr<ScriptedHttpsServer> _feed;
    QString _version;
    bool _holdFeed = false;
    // Atomic so that tests read it through load().
    std::atomic<int> _moreAppsAsked{0};
    bool _cutDownload = false;
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
