/*
 * Unit tests for DesktopSettings and its SharedRoots. They cover the defaults on a first start,
 * how user folders become labelled shared places, how settings are written to settings.json and
 * read back, and how the Linux autostart desktop entry is created, repaired, read as disabled and
 * removed. initTestCase points HOME and XDG_CONFIG_HOME at one temporary home for the whole run
 * and writes a user-dirs.dirs that names four folders. init gives each test a new data folder and
 * clears the autostart path, so tests do not see each other's files. Most tests get their settings
 * through loaded(), which constructs the object on the current data folder and loads it.
 */
#include "desktop/desktop_settings.h"
#include "support/file_tree.h"
#include "ui/desktop/settings_view.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
} // namespace

// Runs with HOME and XDG_CONFIG_HOME pointing into a temporary folder, so the user folders and
// the autostart entry are the test's own.
class DesktopSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir _home;
    // Replaced in init before each test, so every test starts with no settings.json; assigning a
    // new unique_ptr destroys the previous QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> _data;

    // All user folders, the user-dirs file and the autostart entry live under this one temporary
    // home.
    QString home(const QString& relative) const { return _home.filePath(relative); }
    QString settingsFile() const { return _data->filePath(QStringLiteral("settings.json")); }
    QString autostartFile() const { return home(QStringLiteral("config/autostart/dorvo.desktop")); }
    // Listed in the order user-dirs.dirs names them in initTestCase; tests compare folders()
    // against this list as the default set.
    QStringList userFolders() const
    {
        return {home(QStringLiteral("Bureau")), home(QStringLiteral("Docs")), home(QStringLiteral("Incoming")),
                home(QStringLiteral("Photos"))};
    }
    // The Exec line expected in the autostart entry: the quoted path of the running test binary,
    // read from the /proc/self/exe link, followed by --autostart. The autostart tests compare
    // whole lines of the entry to it.
    QByteArray ourExecLine() const
    {
        return "Exec=\"" + QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toUtf8() + "\" --autostart";
    }

    // Each call reads settings.json afresh, so comparing a second loaded() against an earlier
    // instance shows what actually reached the disk.
    std::unique_ptr<DesktopSettings> loaded() const
    {
        auto settings = std::make_unique<DesktopSettings>(_data->path());
        settings->load();
        return settings;
    }

private Q_SLOTS:
    // The environment is set before any DesktopSettings exists, so the user-dirs file that XDG
    // looks for under XDG_CONFIG_HOME is this test's own.
    void initTestCase()
    {
        QVERIFY(_home.isValid());
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home(QStringLiteral("config")).toUtf8());
        QVERIFY(writeFile(home(QStringLiteral("config/user-dirs.dirs")),
                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                          "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n"
                          "XDG_PICTURES_DIR=\"$HOME/Photos\"\n"));
    }

    // Removing the autostart path both as a folder and as a file undoes
    // failedAutostartUpdateIsLoggedAndReadsOff, which leaves a plain file where the folder
    // belongs.
    void init()
    {
        _data = std::make_unique<QTemporaryDir>();
        QDir(home(QStringLiteral("config/autostart"))).removeRecursively();
        QFile::remove(home(QStringLiteral("config/autostart")));
    }

    // No settings file exists yet, so every value is a default; the last check shows that loading
    // alone writes nothing.
    void firstStartUsesDefaults()
    {
        const auto settings = loaded();
        QVERIFY(settings->closeToTray());
        QVERIFY(settings->startHidden());
        QVERIFY(settings->browse());
        QVERIFY(!settings->proView());
        QVERIFY(!settings->startWithWindows());
        QCOMPARE(settings->folders(), userFolders());
        QVERIFY(!QFile::exists(settingsFile()));
    }

    // Docs is removed, so only three of the four defaults exist. projects/dorvo is added before it
    // exists and created afterwards, so existence is judged when sharedRoots() is asked. Known
    // folders are labelled by their XDG role (Desktop, Downloads, Pictures) rather than by their
    // folder name, while any other folder gets its last path component.
    void rootsOfExistingFoldersWithLabels()
    {
        for (const auto& folder : userFolders())
            QDir().mkpath(folder);
        QDir(home(QStringLiteral("Docs"))).removeRecursively();
        const auto settings = loaded();
        settings->addFolder(home(QStringLiteral("projects/dorvo")));
        QDir().mkpath(home(QStringLiteral("projects/dorvo")));

        QStringList names;
        QStringList paths;
        for (const auto& root : settings->sharedRoots().roots()) {
            names << root.name;
            paths << root.path;
            QCOMPARE(root.id, SharedRoots::placeIdOf(root.path));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("Desktop"), QStringLiteral("Downloads"),
                                     QStringLiteral("Pictures"), QStringLiteral("dorvo")}));
        QCOMPARE(paths.size(), 4);
        QVERIFY(!paths.contains(home(QStringLiteral("Docs"))));
    }

    // A user folder the system names as the home folder (XDG's answer for a deleted Desktop) is
    // never shared by default, and two names for one folder give one place.
    void homeIsNeverADefault()
    {
        // The usual file is restored before any assertion runs, so a failing comparison cannot
        // leave the altered user-dirs file for later tests.
        const auto dirs = home(QStringLiteral("config/user-dirs.dirs"));
        const auto usual = readFile(dirs);
        // Desktop and Pictures both name the home folder, and Downloads names Docs with a trailing
        // slash. The expected result keeps only Docs, once, labelled Documents.
        QVERIFY(writeFile(dirs, "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                "XDG_DOWNLOAD_DIR=\"$HOME/Docs/\"\n"
                                "XDG_PICTURES_DIR=\"$HOME\"\n"));
        for (const auto& folder : userFolders())
            QDir().mkpath(folder);
        const auto settings = loaded();
        const auto folders = settings->folders(); // the system's folders are read once, here
        const auto roots = settings->sharedRoots().roots();
        QVERIFY(writeFile(dirs, usual));
        QCOMPARE(folders, QStringList{home(QStringLiteral("Docs"))});
        QCOMPARE(roots.size(), 1u);
        QCOMPARE(roots[0].name, QStringLiteral("Documents"));

        // The user's own list may repeat a folder; each place is offered once.
        settings->sharedRoots().restore(true, QStringList{home(QStringLiteral("Docs")), home(QStringLiteral("Docs/"))});
        QCOMPARE(settings->sharedRoots().roots().size(), 1u);
    }

    // Paths are taken relative to the temporary home unless they start with '/'. A known folder is
    // recognised after normalising, so Bureau/../Photos/ is Pictures. A folder that is merely
    // named Bureau elsewhere keeps its own name, and the filesystem root is labelled "/".
    void labels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("known folder") << QStringLiteral("Incoming") << QStringLiteral("Downloads");
        QTest::newRow("known folder, other spelling") << QStringLiteral("Bureau/../Photos/") << QStringLiteral("Pictures");
        QTest::newRow("any other folder") << QStringLiteral("music/live") << QStringLiteral("live");
        QTest::newRow("known name in another place") << QStringLiteral("music/Bureau") << QStringLiteral("Bureau");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    }

    void labels()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        const auto settings = loaded();
        // _labelOf is called directly on the SharedRoots object, with the row's path made absolute
        // first.
        QCOMPARE(settings->sharedRoots()._labelOf(path.startsWith(u'/') ? path : home(path)), label);
    }

    // The expected id is the first 12 hex characters of the SHA-1 of the folder's UTF-8 path. A
    // trailing slash, . and .. segments, and a relative path must therefore all be brought to the
    // same string before hashing; for example, .../x/../Shared/. must hash as .../Shared.
    void placeIds()
    {
        const auto folder = home(QStringLiteral("Shared"));
        const auto expected =
            QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        QCOMPARE(SharedRoots::placeIdOf(folder), expected);
        QCOMPARE(SharedRoots::placeIdOf(folder + QStringLiteral("/")), expected);
        QCOMPARE(SharedRoots::placeIdOf(home(QStringLiteral("x/../Shared/."))), expected);
        // Changes the process's current directory for the rest of the run; the relative "Shared"
        // is then resolved against the temporary home.
        QDir::setCurrent(_home.path());
        QCOMPARE(SharedRoots::placeIdOf(QStringLiteral("Shared")), expected);
        // File names on Linux are case-sensitive: these are two folders.
        QVERIFY(SharedRoots::placeIdOf(home(QStringLiteral("shared"))) != expected);
    }

    // The inbox is left out of the shared folders by the system's own comparison of paths:
    // on Linux a folder whose name differs from the inbox's in letter case only is another one.
    void inboxAmongSharedFolders_data()
    {
        // Columns: the shared folder, the inbox, and whether they count as the same folder.
        // caseMatters makes the "other letter case" row expect a match only on Windows.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("inbox");
        QTest::addColumn<bool>("isInbox");
#ifdef Q_OS_WIN
        const bool caseMatters = false;
#else
        const bool caseMatters = true;
#endif
        QTest::newRow("the inbox") << "/home/ada/Downloads/Dorvo" << "/home/ada/Downloads/Dorvo" << true;
        QTest::newRow("with a trailing slash") << "/home/ada/Downloads/Dorvo/" << "/home/ada/Downloads/Dorvo" << true;
        QTest::newRow("through a dot") << "/home/ada/Downloads/./Dorvo" << "/home/ada/Downloads/Dorvo" << true;
        QTest::newRow("other letter case") << "/home/ada/Downloads/dorvo" << "/home/ada/Downloads/Dorvo" << !caseMatters;
        // A folder inside the inbox is not the inbox itself, and an empty inbox matches nothing.
        QTest::newRow("a folder inside") << "/home/ada/Downloads/Dorvo/x" << "/home/ada/Downloads/Dorvo" << false;
        QTest::newRow("no inbox") << "/home/ada/Downloads/Dorvo" << "" << false;
    }

    void inboxAmongSharedFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, inbox);
        QFETCH(bool, isInbox);
        // isInbox is a static on SettingsView, so no view is built for this check.
        QCOMPARE(SettingsView::isInbox(folder, inbox), isInbox);
    }

    // Automatic update checks: the build's choice until the user sets them, then kept.
    void autoUpdateChecksAreKept()
    {
        // The build's default is read before loading, so the expectation does not depend on the
        // settings object under test.
        const bool byDefault = DesktopSettings::autoUpdateChecksByDefault();
        const auto settings = loaded();
        QCOMPARE(settings->autoUpdateChecks(), byDefault);
        settings->setAutoUpdateChecks(!byDefault);
        // Only a fresh load is compared, so each setter has to write the file for the value to
        // survive.
        QCOMPARE(loaded()->autoUpdateChecks(), !byDefault);
        settings->setAutoUpdateChecks(byDefault);
        QCOMPARE(loaded()->autoUpdateChecks(), byDefault);
    }

    void saveAndLoadRoundTrip()
    {
        {
            const auto settings = loaded();
            QSignalSpy changes(settings.get(), &DesktopSettings::changed);
            settings->setCloseToTray(false);
            settings->setStartHidden(false);
            settings->setBrowseEnabled(false);
            settings->setProView(true);
            settings->setProView(true); // unchanged: no save, no notice
            settings->addFolder(QStringLiteral("/srv/media"));
            // Five notices: four setters that change a value plus addFolder; the repeated
            // setProView(true) adds none.
            QCOMPARE(changes.size(), 5);
        }
        // ordered_json keeps keys in file order, so the comparison checks the order in which
        // settings are written. It also checks that autoUpdateChecks is written even though this
        // test never sets it.
        const auto json = nlohmann::ordered_json::parse(readFile(settingsFile()).toStdString());
        std::vector<std::string> keys;
        for (const auto& [key, value] : json.items())
            keys.push_back(key);
        QCOMPARE(keys, (std::vector<std::string>{"closeToTray", "startHidden", "browse", "proView", "autoUpdateChecks", "folders"}));

        const auto settings = loaded();
        QVERIFY(!settings->closeToTray());
        QVERIFY(!settings->startHidden());
        QVERIFY(!settings->browse());
        QVERIFY(settings->proView());
        // Adding a folder to the defaults stores the defaults followed by the new folder at the
        // end.
        QCOMPARE(settings->folders(), userFolders() << QStringLiteral("/srv/media"));
    }

    // The renderer is set by hand in the file and read before the window exists: every save
    // keeps it, and a file without it, or one that cannot be read, asks for nothing.
    void rendererIsReadEarlyAndKept_data()
    {
        // Columns: the file written before loading, and the renderer expected back, a null QString
        // when none applies.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("renderer");
        QTest::newRow("software") << QByteArray(R"({"proView":false,"renderer":"software"})") << QStringLiteral("software");
        QTest::newRow("opengl") << QByteArray(R"({"renderer":"opengl"})") << QStringLiteral("opengl");
        QTest::newRow("none") << QByteArray(R"({"proView":false})") << QString();
        QTest::newRow("not a text") << QByteArray(R"({"renderer":1})") << QString();
        QTest::newRow("malformed") << QByteArray(R"({"renderer":"software")") << QString();
    }

    void rendererIsReadEarlyAndKept()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, renderer);
        QVERIFY(writeFile(settingsFile(), contents));
        // storedRenderer is static and takes only the data folder, so it can be read before any
        // DesktopSettings exists.
        QCOMPARE(DesktopSettings::storedRenderer(_data->path()), renderer);

        // A save after loading must keep the hand-set renderer key and still write proView. In the
        // malformed row, the saved file holds proView true but still yields no renderer.
        loaded()->setProView(true);
        QCOMPARE(DesktopSettings::storedRenderer(_data->path()), renderer);
        const auto json = nlohmann::json::parse(readFile(settingsFile()).toStdString());
        QCOMPARE(json.value("proView", false), true);
    }

    void latestSaveWins()
    {
        const auto settings = loaded();
        // Fifty rounds of alternating values check that the last write is the one on disk: i runs
        // up to 49, which gives false for both settings.
        for (int i = 0; i < 50; ++i) {
            settings->setCloseToTray(i % 2 == 0);
            settings->setProView(i % 3 == 0);
        }
        const auto reloaded = loaded();
        QCOMPARE(reloaded->closeToTray(), false); // 49 is odd
        QCOMPARE(reloaded->proView(), false);     // 49 % 3 != 0
        // No temporary or extra file is left beside settings.json after all these saves.
        QVERIFY(QDir(_data->path()).entryList(QDir::Files) == QStringList{QStringLiteral("settings.json")});
    }

    void damagedFiles_data()
    {
        // A malformed file, a non-object or all-null values give the defaults. A wrong type stops
        // reading at that key: earlier keys (closeToTray) are kept, and later ones (browse,
        // proView) stay at their defaults even when valid. A folder list with a non-text entry
        // falls back to the default folders but keeps the flags.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("startHidden");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<bool>("proView");
        QTest::addColumn<bool>("ownFolders");
        QTest::newRow("malformed") << QByteArray("{\"closeToTray\": fal") << true << true << true << false << false;
        QTest::newRow("not an object") << QByteArray("[false]") << true << true << true << false << false;
        QTest::newRow("nulls") << QByteArray(R"({"closeToTray":null,"startHidden":null,"proView":null,"folders":null})")
                               << true << true << true << false << false;
        QTest::newRow("wrong type stops reading")
            << QByteArray(R"({"closeToTray":false,"startHidden":3,"browse":false,"proView":true})") << false << true
            << true << false << false;
        QTest::newRow("folder that is no text")
            << QByteArray(R"({"closeToTray":false,"startHidden":false,"browse":false,"proView":true,"folders":["/a",5]})")
            << false << false << false << true << false;
        QTest::newRow("complete")
            << QByteArray(R"({"closeToTray":false,"startHidden":false,"browse":false,"proView":true,"folders":["/a"]})")
            << false << false << false << true << true;
    }

    void damagedFiles()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(writeFile(settingsFile(), contents));
        const auto settings = loaded();
        // QTEST compares against the column of that name in the current row.
        QTEST(settings->closeToTray(), "closeToTray");
        QTEST(settings->startHidden(), "startHidden");
        QTEST(settings->browse(), "browse");
        QTEST(settings->proView(), "proView");
        QFETCH(bool, ownFolders);
        QCOMPARE(settings->folders(), ownFolders ? QStringList{QStringLiteral("/a")} : userFolders());
    }

    // Docs/ and Photos/../Docs both name the default Docs, so neither changes anything or writes a
    // file. "docs" differs only in letter case and is added. removeFolder normalises too, so
    // Bureau/ removes the first default.
    void addAndRemoveFolders()
    {
        const auto settings = loaded();
        QSignalSpy changes(settings.get(), &DesktopSettings::changed);

        settings->addFolder(home(QStringLiteral("Docs/")));
        settings->addFolder(home(QStringLiteral("Photos/../Docs")));
        QCOMPARE(changes.size(), 0);
        QVERIFY(!QFile::exists(settingsFile()));

        settings->addFolder(home(QStringLiteral("docs"))); // another folder on Linux
        QCOMPARE(settings->folders(), userFolders() << home(QStringLiteral("docs")));

        settings->removeFolder(home(QStringLiteral("Bureau/")));
        auto expected = userFolders().mid(1) << home(QStringLiteral("docs"));
        QCOMPARE(settings->folders(), expected);
        QCOMPARE(loaded()->folders(), expected);

        settings->removeFolder(QStringLiteral("/not/shared"));
        // The three notices come from adding docs, removing Bureau, and removing a folder that was
        // never shared.
        QCOMPARE(changes.size(), 3); // notified even when nothing was removed
        QCOMPARE(loaded()->folders(), expected);
    }

    void removingADefaultStoresTheOthers()
    {
        // Removing one default stores the other three, in order, as an explicit list; Photos, last
        // in userFolders, ends up at index 2.
        loaded()->removeFolder(home(QStringLiteral("Incoming")));
        const auto json = nlohmann::ordered_json::parse(readFile(settingsFile()).toStdString());
        std::vector<std::string> stored = json.at("folders");
        QCOMPARE(stored.size(), size_t(3));
        QCOMPARE(QString::fromStdString(stored[2]), home(QStringLiteral("Photos")));
    }

    // Turning autostart on writes an entry that starts with the [Desktop Entry] group and holds
    // this binary's Exec line, and a fresh load sees it. Turning it off deletes the file rather
    // than marking it disabled.
    void autostartEntry()
    {
        const auto settings = loaded();
        settings->setStartWithWindows(true);
        QVERIFY(settings->startWithWindows());
        const auto entry = readFile(autostartFile());
        // QVERIFY2 prints the whole entry if the Exec line is not found.
        QVERIFY2(entry.split('\n').contains(ourExecLine()), entry.constData());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(loaded()->startWithWindows());

        settings->setStartWithWindows(false);
        QVERIFY(!settings->startWithWindows());
        QVERIFY(!QFile::exists(autostartFile()));
    }

    // Two ways an entry can be switched off; the second has spaces around '=', so key and value
    // must be read trimmed.
    void disabledEntry_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("hidden") << QByteArray("Hidden=true");
        QTest::newRow("gnome switch") << QByteArray("X-GNOME-Autostart-enabled = false");
    }

    void disabledEntry()
    {
        QFETCH(QByteArray, mark);
        // Apart from the mark, the entry matches what this program writes, so only the mark
        // decides whether it reads as on.
        QVERIFY(writeFile(autostartFile(), "[Desktop Entry]\nType=Application\n" + ourExecLine() + "\n" + mark + "\n"));
        const auto settings = loaded();
        QVERIFY(!settings->startWithWindows());
        QVERIFY(readFile(autostartFile()).contains(mark)); // loading leaves a disabled entry alone

        // Re-enabling rewrites the entry without the mark.
        settings->setStartWithWindows(true);
        QVERIFY(settings->startWithWindows());
        QVERIFY(!readFile(autostartFile()).contains(mark));
    }

    void markInAnotherGroupDoesNotDisable()
    {
        // Hidden=true sits in a [Desktop Action x] group, and only keys of the [Desktop Entry]
        // group decide whether the entry is disabled.
        QVERIFY(writeFile(autostartFile(), "[Desktop Entry]\n" + ourExecLine() + "\n[Desktop Action x]\nHidden=true\n"));
        QVERIFY(loaded()->startWithWindows());
    }

    void loadPointsAnOldEntryAtThisProgram()
    {
        // An entry pointing at another program path still counts as on, and loading rewrites its
        // Exec line to this binary.
        QVERIFY(writeFile(autostartFile(), "[Desktop Entry]\nType=Application\nExec=\"/old/place/dorvo\" --autostart\n"));
        QVERIFY(loaded()->startWithWindows());
        QVERIFY(readFile(autostartFile()).split('\n').contains(ourExecLine()));
    }

    void failedAutostartUpdateIsLoggedAndReadsOff()
    {
        // A plain file where the autostart folder belongs makes writing the entry fail; init
        // removes it again before the next test.
        QVERIFY(writeFile(home(QStringLiteral("config/autostart")), "not a folder"));
        const auto settings = loaded();
        // ignoreMessage keeps the expected info message out of the output and fails the test if it
        // is never logged.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Dorvo: autostart update failed: ")));
        settings->setStartWithWindows(true);
        // After the failure the setting reads off, matching the missing entry rather than the
        // requested value.
        QVERIFY(!settings->startWithWindows());
    }
};

// A QCoreApplication is enough, since no window is created here.
QTEST_GUILESS_MAIN(DesktopSettingsTest)
#include "desktop_settings_test.moc"
