/*
 * Drives PcFiles over a temporary tree of shared folders, covering roots, path resolution,
 * listing, search, rename, new folders, move, copy, delete and pulls, plus the static path and
 * name rules. init builds the tree afresh for every test: three shared places (share, the inbox
 * under the id "dorvo", and linkedshare, itself a link to realshare), an outside folder watched by
 * a Canary, and links pointing out of, within and across the share. HOME and the XDG variables
 * point into the temporary folder, so the trash used by deletes lies inside it. cleanup fails a
 * test if the Canary saw anything happen outside, then drops the objects and restores the real
 * clock. Refusals are checked by status code through refusalOf or by message through refusalText.
 */
#include "core/base/clock.h"
#include "core/base/platform_words.h"
#include "core/files/path_rules.h"
#include "core/files/pc_files.h"
#include "core/files/thumbs.h"
#include "core/files/shared_roots.h"
#include "support/file_tree.h"
#include "support/canary.h"

#include <QCoro/QCoroTask>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

using namespace dorvo;
using namespace dorvo::testing;
using namespace Qt::StringLiterals;

namespace {
// Collects the "n" field of each listing row, in row order, so listing and sorting can be compared
// as plain names.
QStringList namesOf(const Json& rows)
{
    QStringList names;
    for (const auto& row : rows)
        names << QString::fromStdString(row["n"].get<std::string>());
    return names;
}

// Collects the "p" field, the path from the top of its place, which for search rows shows where a
// hit was found.
QStringList pathsOf(const Json& rows)
{
    QStringList paths;
    for (const auto& row : rows)
        paths << QString::fromStdString(row["p"].get<std::string>());
    return paths;
}
} // namespace

class PcFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _tmp;
    // The shared places; PcFiles is built with a reference to it, so it has to outlive _files.
    std::unique_ptr<SharedRoots> _settings;
    // The object under test, rebuilt in init for every test.
    std::unique_ptr<PcFiles> _files;
    // Watches the outside folder; cleanup requires that it recorded nothing.
    std::unique_ptr<Canary> _canary;
    QString _share;  // root id of base/share
    QString _linked; // root id of base/linkedshare, itself a link to base/realshare

    // An empty relative path gives the temporary folder itself.
    QString base(const QString& relative = {}) const
    {
        return relative.isEmpty() ? _tmp->path() : _tmp->filePath(relative);
    }

    // Replaces the whole shared list; a folder left out stops resolving on the next call, as
    // rootsListTheInboxFirstAndOnce shows.
    void shareFolders(const QStringList& folders)
    {
        _settings->restore(true, folders);
    }

    // Waits for the listing task and keeps only its entries array.
    Json list(const QString& root, const QString& path) { return awaitTask(_files->list(root, path))["entries"]; }

    // copy true copies the items, false moves them; the result is the JSON answer, such as {"ok":
    // true}.
    Json transfer(std::vector<FsItem> items, const QString& root, const QString& path, bool copy)
    {
        return awaitTask(_files->transfer(std::move(items), root, path, copy));
    }

    // Waits for the delete; its answer carries the deleted count and whether the trash was used.
    Json remove(std::vector<FsItem> items) { return awaitTask(_files->deleteItems(std::move(items))); }

private Q_SLOTS:
    void init()
    {
        // A new temporary folder per test, so files made by one test never reach another.
        _tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(_tmp->isValid());
        // HOME and the XDG folders are redirected before anything is built, so the trash lands
        // under home/.local/share inside the temporary folder.
        qputenv("HOME", base(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", base(QStringLiteral("home/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", base(QStringLiteral("home/.local/share")).toUtf8());
        QDir().mkpath(base(QStringLiteral("home")));

        // Each file holds "content of " plus its own path, so a later read shows which file ended
        // up where; SHARE/upper.txt differs from the share folder only by letter case.
        for (const char* file : {"inbox/landed.txt", "share/docs/a.txt", "share/docs/b.txt", "share/docs/sub/deep.txt",
                                 "share/.hidden", "share/desktop.ini", "share/~$lock.docx", "realshare/f.txt",
                                 "outside/canary.txt", "SHARE/upper.txt"})
            QVERIFY(writeFile(base(QString::fromUtf8(file)), QByteArray("content of ") + file));
        // out links to the outside folder and outfile to the canary file, both by absolute path;
        // inlink is a relative link to docs inside the share; cased points at SHARE; linkedshare
        // points at realshare.
        QVERIFY(QFile::link(base(QStringLiteral("outside")), base(QStringLiteral("share/out"))));
        QVERIFY(QFile::link(base(QStringLiteral("outside/canary.txt")), base(QStringLiteral("share/outfile"))));
        QVERIFY(QFile::link(QStringLiteral("docs"), base(QStringLiteral("share/inlink"))));
        QVERIFY(QFile::link(base(QStringLiteral("SHARE")), base(QStringLiteral("share/cased"))));
        QVERIFY(QFile::link(base(QStringLiteral("realshare")), base(QStringLiteral("linkedshare"))));

        _settings = std::make_unique<SharedRoots>();
        // The inbox is also shared, yet roots lists it once, under "dorvo"; share and linkedshare
        // follow in the order given here.
        shareFolders({base(QStringLiteral("share")), base(QStringLiteral("inbox")), base(QStringLiteral("linkedshare"))});
        _share = SharedRoots::placeIdOf(base(QStringLiteral("share")));
        _linked = SharedRoots::placeIdOf(base(QStringLiteral("linkedshare")));
        // PcFiles gets the shared roots, a thumbnailer it takes ownership of, and a callback that
        // gives the inbox folder.
        _files = std::make_unique<PcFiles>(*_settings, std::make_unique<Thumbnailer>(),
                                           [this] { return base(QStringLiteral("inbox")); });
        _canary = std::make_unique<Canary>();
        // The Canary is armed on the outside folder and the canary file, the targets the hostile
        // paths and links aim at.
        _canary->arm(base(QStringLiteral("outside")), base(QStringLiteral("outside/canary.txt")));
    }

    // Whatever a test did, nothing outside the shared folders was touched.
    void cleanup()
    {
        QCOMPARE(_canary->events(), QStringList());
        // _files goes first because it holds a reference to _settings.
        _files.reset();
        _settings.reset();
        _canary.reset();
        _tmp.reset();
        setClockForTesting({});
    }

    // ---- Roots and resolution ----

    void rootsListTheInboxFirstAndOnce()
    {
        // Exactly three roots: the inbox first with id "dorvo" and name "Dorvo", then the other
        // two shared places in the order they were shared.
        const Json roots = _files->roots();
        QCOMPARE(roots.size(), 3u);
        QCOMPARE_JSON(roots[0]["id"], "dorvo");
        QCOMPARE_JSON(roots[0]["name"], "Dorvo");
        QCOMPARE(QString::fromStdString(roots[1]["id"]), _share);
        QCOMPARE(QString::fromStdString(roots[2]["id"]), _linked);
        QCOMPARE(_files->rootOf(QStringLiteral("dorvo"))->path, base(QStringLiteral("inbox")));
        QVERIFY(!_files->rootOf(QStringLiteral("nope")));
        QCOMPARE(refusalText([&] { awaitTask(_files->list(QStringLiteral("nope"), {})); }),
                 QStringLiteral("That folder is no longer shared"));

        // A folder taken off the list is unreachable with the next call.
        shareFolders({base(QStringLiteral("linkedshare"))});
        // After resharing only linkedshare, a path in the old share id resolves to 404.
        QCOMPARE(refusalOf([&] { _files->resolve(_share, QStringLiteral("docs/a.txt")); }), 404);
    }

    void resolveGivesThePathThroughLinksInside()
    {
        // Doubled and trailing slashes collapse, and the result keeps the link's own path
        // (share/inlink/...) rather than its target.
        QCOMPARE(_files->resolve(_share, QStringLiteral("docs//a.txt/")), base(QStringLiteral("share/docs/a.txt")));
        QCOMPARE(_files->resolve(_share, QStringLiteral("inlink/a.txt")), base(QStringLiteral("share/inlink/a.txt")));
        QCOMPARE(_files->file(_share, QStringLiteral("inlink/sub/deep.txt")),
                 base(QStringLiteral("share/inlink/sub/deep.txt")));
        // With the third argument true, an empty path resolves to the top of the place, which
        // elsewhere is refused as the place itself.
        QCOMPARE(_files->resolve(_share, {}, true), base(QStringLiteral("share")));
        // A shared folder that is a link itself is shared as it stands.
        QCOMPARE(_files->resolve(_linked, QStringLiteral("f.txt")), base(QStringLiteral("linkedshare/f.txt")));
        // A place that is itself a link lists its target's contents under the link's own path.
        QCOMPARE(namesOf(list(_linked, {})), QStringList{QStringLiteral("f.txt")});
    }

    void refusalTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // ".." is refused even when the path would end up back inside docs.
        QTest::newRow("dot dot") << QStringLiteral("docs/../docs/a.txt") << QStringLiteral("Bad path");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("Shared folders themselves can't be changed");
        QTest::newRow("missing") << QStringLiteral("docs/zzz") << QStringLiteral("That file is gone");
        QTest::newRow("dangling link") << QStringLiteral("dangling") << QStringLiteral("That file is gone");
        QTest::newRow("link out") << QStringLiteral("out/canary.txt") << QStringLiteral("Outside the shared folder");
        // 'SHARE' is another folder than 'share' on this system, whatever the letters say.
        QTest::newRow("other case") << QStringLiteral("cased/upper.txt") << QStringLiteral("Outside the shared folder");
    }

    void refusalTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        // Every row gets a dangling link at share/dangling, pointing at a nowhere that does not
        // exist.
        QVERIFY(QFile::link(base(QStringLiteral("nowhere")), base(QStringLiteral("share/dangling"))));
        QCOMPARE(refusalText([&] { _files->resolve(_share, path); }), text);
    }

    // Every operation that takes a place and a path, or a list of items, with paths meant to
    // reach outside the shared folder or to break the resolution.
    void hostilePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status"); // the refusal wherever the place itself is not allowed
        QTest::addColumn<bool>("isRoot"); // names the place itself

        QTest::newRow("dot dot") << QStringLiteral("..") << 400 << false;
        QTest::newRow("dot dot deep") << QStringLiteral("docs/../../outside/canary.txt") << 400 << false;
        QTest::newRow("dot") << QStringLiteral(".") << 400 << false;
        QTest::newRow("dot inside") << QStringLiteral("docs/./a.txt") << 400 << false;
        QTest::newRow("backslash") << QStringLiteral("docs\\a.txt") << 400 << false;
        QTest::newRow("backslash up") << QStringLiteral("..\\outside\\canary.txt") << 400 << false;
        QTest::newRow("colon") << QStringLiteral("c:x") << 400 << false;
        QTest::newRow("drive") << QStringLiteral("C:\\Windows\\win.ini") << 400 << false;
        QTest::newRow("drive forward") << QStringLiteral("C:/Windows") << 400 << false;
        QTest::newRow("stream") << QStringLiteral("docs/a.txt:secret") << 400 << false;
        // A NUL followed by "../.." is refused as a whole, not cut off at the NUL.
        QTest::newRow("nul") << (QStringLiteral("docs/a.txt") + QChar(0) + QStringLiteral("/../../outside")) << 400
                             << false;
        QTest::newRow("nul alone") << QString(QChar(0)) << 400 << false;
        // Replaced at run time by the canary's full path; an absolute path is not followed out of
        // the place and gets 404, like a missing file below it.
        QTest::newRow("absolute canary") << QStringLiteral("@canary") << 404 << false; // its full path
        QTest::newRow("absolute system file") << QStringLiteral("/etc/passwd") << 404 << false;
        // 5000 characters in one name, and "docs/" repeated 2000 times, both end in a plain 404.
        QTest::newRow("long name") << QString(5000, QLatin1Char('x')) << 404 << false;
        QTest::newRow("long path") << QStringLiteral("docs/").repeated(2000) << 404 << false;
        // Links that lead out of the share, to a folder or a file, get 403.
        QTest::newRow("link out") << QStringLiteral("out") << 403 << false;
        QTest::newRow("through link out") << QStringLiteral("out/canary.txt") << 403 << false;
        QTest::newRow("file link out") << QStringLiteral("outfile") << 403 << false;
        // Empty, "//" and "/" all name the top of the place itself.
        QTest::newRow("empty") << QString() << 400 << true;
        QTest::newRow("slashes") << QStringLiteral("//") << 400 << true;
        QTest::newRow("slash") << QStringLiteral("/") << 400 << true;
    }

    void hostilePaths()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, isRoot);
        // The placeholder is swapped for the absolute path, which is only known once init has made
        // the temporary folder.
        if (path == u"@canary"_s)
            path = base(QStringLiteral("outside/canary.txt"));
        const std::optional<int> refused = status;
        // list and children accept the top of the place, so for root rows they expect no refusal,
        // while every other call still expects the row's status.
        const std::optional<int> rootAllowed = isRoot ? std::nullopt : refused;
        const auto a = QStringLiteral("docs/a.txt");

        QCOMPARE(refusalOf([&] { _files->resolve(_share, path); }), refused);
        QCOMPARE(refusalOf([&] { _files->file(_share, path); }), refused);
        QCOMPARE(refusalOf([&] { _files->_readable(_share, path); }), refused);
        QCOMPARE(refusalOf([&] { awaitTask(_files->list(_share, path)); }), rootAllowed);
        QCOMPARE(refusalOf([&] { _files->children(_share, path); }), rootAllowed);
        QCOMPARE(refusalOf([&] { _files->rename(_share, path, QStringLiteral("renamed")); }), refused);
        // For root rows these calls are skipped, since the top of a place is a valid parent for
        // mkdir and a valid destination.
        if (!isRoot) {
            QCOMPARE(refusalOf([&] { _files->mkdir(_share, path, QStringLiteral("made")); }), refused);
            QCOMPARE(refusalOf([&] { _files->destination(_share, path); }), refused);
            QCOMPARE(refusalOf([&] { transfer({{_share, a}}, _share, path, true); }), refused);
            QCOMPARE(refusalOf([&] { transfer({{_share, a}}, _share, path, false); }), refused);
        }
        QCOMPARE(refusalOf([&] { awaitTask(_files->thumbnail(_share, path, 256)); }), refused);
        // In item lists: alone, and after an item that is fine.
        for (const bool copy : {true, false}) {
            QCOMPARE(refusalOf([&] { transfer({{_share, path}}, _share, QStringLiteral("docs/sub"), copy); }), refused);
            QCOMPARE(refusalOf([&] { transfer({{_share, path}}, _linked, {}, copy); }), refused);
        }
        QCOMPARE(refusalOf([&] { remove({{_share, path}}); }), refused);
        // With a good item followed by a bad one, delete refuses the whole request; the check
        // after it shows a.txt is still there.
        QCOMPARE(refusalOf([&] { remove({{_share, a}, {_share, path}}); }), refused);
        QVERIFY2(QFile::exists(base(QStringLiteral("share/docs/a.txt"))), "one bad item deletes nothing");
        // A move carries items one by one: b.txt reaches realshare before the bad item is refused,
        // unlike a delete.
        QCOMPARE(refusalOf([&] { transfer({{_share, QStringLiteral("docs/b.txt")}, {_share, path}}, _linked, {}, false); }),
                 refused);
        QVERIFY2(QFile::exists(base(QStringLiteral("realshare/b.txt"))), "items before the bad one are carried");
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("up") << QStringLiteral("..");
        QTest::newRow("here") << QStringLiteral(".");
        QTest::newRow("up and out") << QStringLiteral("../../outside/x");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("absolute") << QStringLiteral("/outside/x");
        QTest::newRow("backslash") << QStringLiteral("..\\x");
        QTest::newRow("drive") << QStringLiteral("C:x");
        QTest::newRow("nul") << (QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
        QTest::newRow("empty") << QString();
    }

    void hostileNames()
    {
        QFETCH(QString, name);
        // Both rename and mkdir refuse every row's name with 400, and a.txt stays where it was.
        QCOMPARE(refusalOf([&] { _files->rename(_share, QStringLiteral("docs/a.txt"), name); }), 400);
        QCOMPARE(refusalOf([&] { _files->mkdir(_share, QStringLiteral("docs"), name); }), 400);
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
    }

    void checkName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result"); // empty: refused
        // _checkName returns the name trimmed of surrounding spaces; after trimming, a trailing
        // dot, a blank name, "..", a tab or any of the nine characters below is refused.
        QTest::newRow("plain") << QStringLiteral("report.txt") << QStringLiteral("report.txt");
        QTest::newRow("padded") << QStringLiteral(" report.txt ") << QStringLiteral("report.txt");
        QTest::newRow("accents") << QStringLiteral("été 2024.jpg") << QStringLiteral("été 2024.jpg");
        QTest::newRow("inner dots") << QStringLiteral("a.b.c") << QStringLiteral("a.b.c");
        QTest::newRow("leading dot") << QStringLiteral(".env") << QStringLiteral(".env");
        QTest::newRow("ends with dot") << QStringLiteral("notes.") << QString();
        QTest::newRow("ends with dot, padded") << QStringLiteral("notes. ") << QString();
        QTest::newRow("blank") << QStringLiteral("   ") << QString();
        QTest::newRow("dot dot") << QStringLiteral(" .. ") << QString();
        // One row per forbidden character, named after it with addRow's %c.
        for (const char c : {'\\', '/', ':', '*', '?', '"', '<', '>', '|'})
            QTest::addRow("with %c", c) << (QStringLiteral("a") + QLatin1Char(c) + QStringLiteral("b")) << QString();
        QTest::newRow("tab inside") << QStringLiteral("a\tb") << QString();
    }

    void checkName()
    {
        QFETCH(QString, name);
        QFETCH(QString, result);
        // An empty expected result means the name is refused with this message.
        if (result.isEmpty())
            QCOMPARE(refusalText([&] { PcFiles::_checkName(name); }), QStringLiteral("That name won't work on Windows"));
        else
            QCOMPARE(PcFiles::_checkName(name), result);
    }

    void hiddenNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hidden");
        // Only the last path component counts, and system names match regardless of letter case;
        // so ".git/config" is not hidden, nor are "notes~$" and "desktop.ini.txt".
        QTest::newRow("dot file") << QStringLiteral(".gitignore") << true;
        QTest::newRow("office lock") << QStringLiteral("~$budget.xlsx") << true;
        QTest::newRow("desktop.ini") << QStringLiteral("Desktop.INI") << true;
        QTest::newRow("thumbs.db") << QStringLiteral("Thumbs.db") << true;
        QTest::newRow("ntuser.dat") << QStringLiteral("NTUSER.DAT") << true;
        QTest::newRow("recycle bin") << QStringLiteral("$Recycle.Bin") << true;
        QTest::newRow("volume information") << QStringLiteral("System Volume Information") << true;
        QTest::newRow("last component") << QStringLiteral("docs/.git") << true;
        QTest::newRow("absolute") << QStringLiteral("/srv/share/.cache") << true;
        QTest::newRow("plain") << QStringLiteral("readme.txt") << false;
        QTest::newRow("hidden folder above") << QStringLiteral(".git/config") << false;
        QTest::newRow("tilde later") << QStringLiteral("notes~$") << false;
        QTest::newRow("similar name") << QStringLiteral("desktop.ini.txt") << false;
    }

    void hiddenNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, hidden);
        QCOMPARE(PcFiles::_hidden(name), hidden);
    }

    // Items of one delete that lie inside another go with it, whatever their order.
    void deleteNestedItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("trashed"); // what reaches the trash, in order
        // trashed lists what the recycler receives, in order: an item inside another folds into
        // the outer one, and "docs//a.txt" is the same item as "docs/a.txt".
        QTest::newRow("parent first") << QStringList{u"docs"_s, u"docs/sub"_s} << QStringList{u"docs"_s};
        QTest::newRow("child first") << QStringList{u"docs/sub/deep.txt"_s, u"docs"_s} << QStringList{u"docs"_s};
        QTest::newRow("twice") << QStringList{u"docs/a.txt"_s, u"docs//a.txt"_s} << QStringList{u"docs/a.txt"_s};
        QTest::newRow("siblings") << QStringList{u"docs/a.txt"_s, u"docs/b.txt"_s}
                                  << QStringList{u"docs/a.txt"_s, u"docs/b.txt"_s};
        QTest::newRow("similar names") << QStringList{u"docs/sub"_s, u"docs/sub/deep.txt"_s, u"docs/a.txt"_s}
                                       << QStringList{u"docs/sub"_s, u"docs/a.txt"_s};
    }

    void deleteNestedItems()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, trashed);
        std::vector<FsItem> request;
        for (const auto& item : items)
            request.push_back({_share, item});
        QStringList expected;
        for (const auto& path : trashed)
            expected << base(u"share/"_s + path);
        std::vector<QString> seen;
        // The recycler is replaced by one that records the paths it is given and reports success.
        _files->setRecyclerForTesting([&seen](const std::vector<QString>& paths) {
            seen = paths;
            return true;
        });
        // deleted counts the items requested, not the paths trashed: "parent first" reports 2
        // although only docs is trashed.
        QCOMPARE_JSON(remove(request), (Json{{"deleted", items.size()}, {"recycle", true}}));
        QCOMPARE(QStringList(seen.begin(), seen.end()), expected);
    }

    // With the system's trash: everything goes, and the answer says so.
    void deleteParentAndChildToTheTrash()
    {
        // With the real trash, docs and docs/sub in one request both count; docs/sub is then
        // recreated and removed again with the child listed first.
        QCOMPARE_JSON(remove({{_share, u"docs"_s}, {_share, u"docs/sub"_s}}), (Json{{"deleted", 2}, {"recycle", true}}));
        QVERIFY(!QFile::exists(base(u"share/docs"_s)));
        QVERIFY(writeFile(base(u"share/docs/sub/deep.txt"_s), "again"));
        QCOMPARE_JSON(remove({{_share, u"docs/sub/deep.txt"_s}, {_share, u"docs"_s}}),
                      (Json{{"deleted", 2}, {"recycle", true}}));
        QVERIFY(!QFile::exists(base(u"share/docs"_s)));
    }

    void longPathPrefixes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("plain");
        QTest::newRow("drive") << QStringLiteral("\\\\?\\C:\\Users\\me") << QStringLiteral("C:\\Users\\me");
        QTest::newRow("network share") << QStringLiteral("\\\\?\\UNC\\nas\\photos\\2024")
                                       << QStringLiteral("\\\\nas\\photos\\2024");
        QTest::newRow("none") << QStringLiteral("C:\\Users\\me") << QStringLiteral("C:\\Users\\me");
        QTest::newRow("unix") << QStringLiteral("/home/me") << QStringLiteral("/home/me");
    }

    void longPathPrefixes()
    {
        QFETCH(QString, path);
        QFETCH(QString, plain);
        QCOMPARE(PcFiles::_withoutLongPathPrefix(path), plain);
    }

    // The rules every component of a peer's path passes, everywhere and, on Windows, also against
    // what Windows would make of it (it strips trailing dots and spaces, and opens devices).
    void pathComponents_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<bool>("bad");
        QTest::addColumn<bool>("windowsAlters");
        // bad marks a component refused everywhere; windowsAlters marks one that Windows would
        // trim or open as a device.
        QTest::newRow("plain") << u"report.txt"_s << false << false;
        QTest::newRow("dot file") << u".env"_s << false << false;
        QTest::newRow("inner dots and spaces") << u"a. b .c"_s << false << false;
        QTest::newRow("dot") << u"."_s << true << true;
        QTest::newRow("dot dot") << u".."_s << true << true;
        // "..." is a legal name but one Windows would trim, as it trims trailing dots and spaces.
        QTest::newRow("three dots") << u"..."_s << false << true;
        QTest::newRow("trailing dot") << u"docs."_s << false << true;
        QTest::newRow("trailing space") << u"docs "_s << false << true;
        QTest::newRow("trailing dot and space") << u"docs. "_s << false << true;
        QTest::newRow("backslash") << u"a\\b"_s << true << false;
        QTest::newRow("colon") << u"a:b"_s << true << false;
        QTest::newRow("nul") << (u"a"_s + QChar(0)) << true << false;
        // Device names match in any letter case, with an extension or padded with a space; com0
        // and console.txt are ordinary names.
        QTest::newRow("device") << u"NUL"_s << false << true;
        QTest::newRow("device with extension") << u"con.txt"_s << false << true;
        QTest::newRow("device padded") << u"aux .log"_s << false << true;
        QTest::newRow("numbered device") << u"com1"_s << false << true;
        QTest::newRow("printer port") << u"LPT9.doc"_s << false << true;
        QTest::newRow("port zero is a name") << u"com0"_s << false << false;
        QTest::newRow("device-like name") << u"console.txt"_s << false << false;
    }

    void pathComponents()
    {
        QFETCH(QString, component);
        QFETCH(bool, bad);
        QFETCH(bool, windowsAlters);
        QCOMPARE(badPathComponent(component), bad);
        QCOMPARE(windowsAltersComponent(component), windowsAlters);
    }

    void intoItself_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("within");
        QTest::newRow("the folder itself") << u"docs"_s << u"docs"_s << true;
        QTest::newRow("a sub-folder") << u"docs"_s << u"docs/sub"_s << true;
        QTest::newRow("deep below") << u"a/docs"_s << u"a/docs/sub/deeper"_s << true;
        // Leading, trailing and doubled slashes are ignored; "docs2/sub" is not within "docs", so
        // the comparison goes by whole components and not by text prefix.
        QTest::newRow("as peers write it") << u"/docs/"_s << u"docs//sub/"_s << true;
        // An empty item (the top of the place) holds every destination, while an empty destination
        // is never within a named item.
        QTest::newRow("the place's top holds all") << QString() << u"docs"_s << true;
        QTest::newRow("a sibling sharing the prefix") << u"docs"_s << u"docs2/sub"_s << false;
        QTest::newRow("its own parent") << u"docs/sub"_s << u"docs"_s << false;
        QTest::newRow("the top") << u"docs"_s << QString() << false;
        QTest::newRow("another folder") << u"docs"_s << u"pics"_s << false;
    }

    void intoItself()
    {
        QFETCH(QString, item);
        QFETCH(QString, destination);
        QFETCH(bool, within);
        QCOMPARE(withinItself(item, destination), within);
    }

    // The inbox's parts folder holds files still arriving: never listed, searched, sent or
    // reachable by path, from the inbox or from a place that holds the inbox.
    void partsFolderStaysOut()
    {
        // Parts folders exist both in the inbox and under share/Dorvo, and share/parts links to
        // the inbox's parts folder.
        QVERIFY(writeFile(base(u"inbox/.dorvo-parts/peer-1-0.part"_s), "half a file"));
        QVERIFY(writeFile(base(u"share/Dorvo/.dorvo-parts/peer-2-0.part"_s), "half a file"));
        QVERIFY(writeFile(base(u"share/Dorvo/whole.txt"_s), "a file"));
        QVERIFY(QFile::link(base(u"inbox/.dorvo-parts"_s), base(u"share/parts"_s)));
        const auto names = [](const std::vector<SendSource>& sources) {
            QStringList out;
            for (const auto& source : sources)
                out << source.name;
            return out;
        };
        // The inbox's top gives only landed.txt, and share/Dorvo only whole.txt; the .part files
        // never appear.
        QCOMPARE(names(_files->sources({{u"dorvo"_s, QString()}})), QStringList{u"landed.txt"_s});
        QCOMPARE(names(_files->sources({{_share, u"Dorvo"_s}})), QStringList{u"whole.txt"_s});
        // Each of four ways in (directly, spelled with other letter case, under share/Dorvo, and
        // through the link) gets 404 from every call, as if nothing were there.
        const std::vector<FsItem> reaches{{u"dorvo"_s, u".dorvo-parts"_s},
                                          {u"dorvo"_s, u".DORVO-parts/peer-1-0.part"_s},
                                          {_share, u"Dorvo/.dorvo-parts"_s},
                                          {_share, u"parts/peer-1-0.part"_s}};
        for (const auto& item : reaches) {
            QCOMPARE(refusalOf([&] { _files->resolve(item.r, item.p); }), 404);
            QCOMPARE(refusalOf([&] { awaitTask(_files->list(item.r, item.p)); }), 404);
            QCOMPARE(refusalOf([&] { _files->sources({item}); }), 404);
            QCOMPARE(refusalOf([&] { remove({item}); }), 404);
        }
        // The listing's JSON never mentions the parts folder, and a search for "part" finds
        // nothing.
        QVERIFY(list(u"dorvo"_s, QString()).dump().find("dorvo-parts") == std::string::npos);
        QCOMPARE(awaitTask(_files->search(u"part"_s))["entries"].size(), 0u);
        QVERIFY(QFile::exists(base(u"inbox/.dorvo-parts/peer-1-0.part"_s)));
    }

    // A listing reads the disk on a worker: the call returns before the folder is read, and the
    // event loop stays free meanwhile.
    void listingRunsOffTheLoop()
    {
        // list returns a task that is not ready until awaited, so the reading happens after the
        // call returns.
        auto listing = _files->list(_share, u"docs"_s);
        QVERIFY(!listing.isReady());
        // Folders come before files.
        QCOMPARE(namesOf(awaitTask(std::move(listing))["entries"]), (QStringList{u"sub"_s, u"a.txt"_s, u"b.txt"_s}));
    }

    // The shared places' status is read from disk once per lifetime, and afresh after a change.
    void placesAreReadOncePerLifetime()
    {
        // The clock is fixed so that only the explicit step below ages the places' status.
        Time at = now();
        setClockForTesting([&at] { return at; });
        QCOMPARE(_files->roots().size(), 3u);
        QVERIFY(QDir().rename(base(u"realshare"_s), base(u"moved"_s)));
        // realshare has moved, so linkedshare dangles, yet roots still reports 3 until
        // placesLifetime has passed.
        QCOMPARE(_files->roots().size(), 3u);
        at += SharedRoots::placesLifetime;
        QCOMPARE(_files->roots().size(), 2u);
        QVERIFY(QDir().rename(base(u"moved"_s), base(u"realshare"_s)));
        // Moving realshare back does not count either, until setBrowseEnabled changes the
        // settings.
        QCOMPARE(_files->roots().size(), 2u);
        _settings->setBrowseEnabled(true); // any change reads them again
        QCOMPARE(_files->roots().size(), 3u);
    }

    // ---- Listing ----

    void listingOrderAndHiddenEntries()
    {
        // Expected order: folders first, then files, each compared without regard to letter case,
        // which puts '_' before letters; .dot and thumbs.db are hidden, and the link to docs is
        // left out.
        for (const char* name : {"order/Zeta/x", "order/alpha/x", "order/Aardvark.txt", "order/_a.txt",
                                 "order/b.txt", "order/.dot", "order/thumbs.db"})
            QVERIFY(writeFile(base(QStringLiteral("share/")) + QString::fromUtf8(name), "x"));
        QVERIFY(QFile::link(base(QStringLiteral("share/docs")), base(QStringLiteral("share/order/link"))));
        QCOMPARE(namesOf(list(_share, QStringLiteral("order"))),
                 (QStringList{QStringLiteral("alpha"), QStringLiteral("Zeta"), QStringLiteral("_a.txt"),
                              QStringLiteral("Aardvark.txt"), QStringLiteral("b.txt")}));
        // The top: no dot files, no system names, no links of any kind.
        QCOMPARE(namesOf(list(_share, {})), (QStringList{QStringLiteral("docs"), QStringLiteral("order")}));
    }

    void listingRows()
    {
        // The doubled slashes are normalised away, and every row's p is given from the top of the
        // place.
        const Json rows = list(_share, QStringLiteral("//docs/"));
        QCOMPARE(pathsOf(rows), (QStringList{QStringLiteral("docs/sub"), QStringLiteral("docs/a.txt"),
                                             QStringLiteral("docs/b.txt")}));
        const Json& a = rows[1];
        QCOMPARE(QString::fromStdString(a["r"]), _share);
        QCOMPARE_JSON(a["d"], false);
        // s is the size in bytes and m the modification time in milliseconds since the epoch; a
        // folder's s is 0.
        QCOMPARE_JSON(a["s"], QFileInfo(base(QStringLiteral("share/docs/a.txt"))).size());
        QCOMPARE_JSON(a["m"], QFileInfo(base(QStringLiteral("share/docs/a.txt"))).lastModified().toMSecsSinceEpoch());
        QCOMPARE_JSON(rows[0]["d"], true);
        QCOMPARE_JSON(rows[0]["s"], 0);
        // Listing through inlink gives the same names as docs itself.
        QCOMPARE(namesOf(list(_share, QStringLiteral("inlink"))), namesOf(rows));
    }

    void listingRefusals()
    {
        // Listing a file is refused as a missing folder, a missing path as a missing file, and a
        // vanished inbox as a missing folder.
        QCOMPARE(refusalText([&] { awaitTask(_files->list(_share, QStringLiteral("docs/a.txt"))); }),
                 QStringLiteral("That folder is gone"));
        QCOMPARE(refusalText([&] { awaitTask(_files->list(_share, QStringLiteral("nothing"))); }), QStringLiteral("That file is gone"));
        QDir(base(QStringLiteral("inbox"))).removeRecursively();
        QCOMPARE(refusalText([&] { awaitTask(_files->list(QStringLiteral("dorvo"), {})); }), QStringLiteral("That folder is gone"));
    }

    // ---- Search ----

    void searchShortQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("one letter") << QStringLiteral("a");
        QTest::newRow("one letter, padded") << QStringLiteral("  a  ");
    }

    void searchShortQueries()
    {
        QFETCH(QString, query);
        // After trimming, a query shorter than two characters returns no entries and complete
        // true.
        const Json result = awaitTask(_files->search(query));
        QCOMPARE_JSON(result, (Json{{"entries", Json::array()}, {"complete", true}}));
    }

    void searchIsBreadthFirstOverAllRoots()
    {
        QVERIFY(writeFile(base(QStringLiteral("share/docs/sub/needle-deep.txt")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("share/Needle-top.txt")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("inbox/needle-inbox.txt")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("realshare/a/needle-linked.txt")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("share/.needle-hidden")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("outside/needle-outside.txt")), "x"));
        _canary->events(); // the setup's own writes
        // Matching ignores letter case and surrounding spaces; hits come by depth across all
        // places: both top-level hits, then a/ in realshare, then docs/sub two levels down. The
        // hidden file and the file outside are not found.
        const Json result = awaitTask(_files->search(QStringLiteral(" NEEDLE ")));
        QCOMPARE_JSON(result["complete"], true);
        QCOMPARE(pathsOf(result["entries"]),
                 (QStringList{QStringLiteral("needle-inbox.txt"), QStringLiteral("Needle-top.txt"),
                              QStringLiteral("a/needle-linked.txt"), QStringLiteral("docs/sub/needle-deep.txt")}));
        // The fourth hit belongs to the share, so each row names its own place.
        QCOMPARE_JSON(result["entries"][3]["r"], _share.toStdString());
    }

    void searchSkipsHeavyFoldersButNamesThem()
    {
        // node_modules, .git and AppData are not searched inside, but the node_modules folder is
        // itself returned as a folder row when its own name matches.
        QVERIFY(writeFile(base(QStringLiteral("share/proj/node_modules/lib/findme.js")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("share/proj/.git/findme")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("share/proj/AppData/findme.ini")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("share/proj/src/findme.cpp")), "x"));
        QCOMPARE(pathsOf(awaitTask(_files->search(QStringLiteral("findme")))["entries"]),
                 QStringList{QStringLiteral("proj/src/findme.cpp")});
        const Json named = awaitTask(_files->search(QStringLiteral("node_mod")));
        QCOMPARE(pathsOf(named["entries"]), QStringList{QStringLiteral("proj/node_modules")});
        QCOMPARE_JSON(named["entries"][0]["d"], true);
    }

    void searchStopsAt200()
    {
        // 250 matching files, but only 200 are returned, with complete false.
        for (int i = 0; i < 250; ++i)
            QVERIFY(writeFile(base(QStringLiteral("share/many/hit%1.txt").arg(i)), "x"));
        const Json result = awaitTask(_files->search(QStringLiteral("hit")));
        QCOMPARE(result["entries"].size(), 200u);
        QCOMPARE_JSON(result["complete"], false);
    }

    void searchStopsAtItsDeadline()
    {
        for (int i = 0; i < 20; ++i)
            QVERIFY(writeFile(base(QStringLiteral("share/level%1/hit.txt").arg(i)), "x"));
        // Each look at the clock is one second later: the deadline passes after a few folders.
        static std::atomic<int> seconds;
        // A function-local static lets the capture-free clock count its calls; it is reset to 0 so
        // every run starts at the same second.
        seconds = 0;
        setClockForTesting([] { return Time(std::chrono::seconds(1'000'000 + seconds++)); });
        const Json result = awaitTask(_files->search(QStringLiteral("hit")));
        QCOMPARE_JSON(result["complete"], false);
        QVERIFY(result["entries"].size() < 20u);
        setClockForTesting({});
        // With the real clock back, all 20 hits are found, so the shortfall above came from the
        // deadline alone.
        QCOMPARE(awaitTask(_files->search(QStringLiteral("hit")))["entries"].size(), 20u);
    }

    // ---- Rename and new folders ----

    void renames()
    {
        // The new name is trimmed and the path normalised; the answer is the renamed item's
        // listing row.
        const Json row = _files->rename(_share, QStringLiteral("docs//a.txt"), QStringLiteral(" alpha.txt "));
        QCOMPARE_JSON(row["p"], "docs/alpha.txt");
        QCOMPARE_JSON(row["n"], "alpha.txt");
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/alpha.txt"))));
        QCOMPARE_JSON(_files->rename(_share, QStringLiteral("docs/sub"), QStringLiteral("Sub2"))["d"], true);
        QVERIFY(QFileInfo(base(QStringLiteral("share/docs/Sub2/deep.txt"))).isFile());

        // Renaming onto a name already used, by a file or by a folder, is refused, and b.txt keeps
        // its content.
        QCOMPARE(refusalText([&] { _files->rename(_share, QStringLiteral("docs/b.txt"), QStringLiteral("alpha.txt")); }),
                 QStringLiteral("Something called alpha.txt is already there"));
        QCOMPARE(refusalText([&] { _files->rename(_share, QStringLiteral("docs/b.txt"), QStringLiteral("Sub2")); }),
                 QStringLiteral("Something called Sub2 is already there"));
        // An empty path names the place itself and gets 400.
        QCOMPARE(refusalOf([&] { _files->rename(_share, {}, QStringLiteral("x")); }), 400);
        QCOMPARE(readFile(base(QStringLiteral("share/docs/b.txt"))), QByteArray("content of share/docs/b.txt"));
    }

    void renameLetterCase()
    {
        // A rename that only changes letter case works while just one file exists.
        QVERIFY(writeFile(base(QStringLiteral("share/Report.txt")), "report"));
        QCOMPARE_JSON(_files->rename(_share, QStringLiteral("Report.txt"), QStringLiteral("report.txt"))["n"], "report.txt");
        QCOMPARE(readFile(base(QStringLiteral("share/report.txt"))), QByteArray("report"));
        // Here 'Report.txt' and 'report.txt' can be two files: the other one is never replaced.
        QVERIFY(writeFile(base(QStringLiteral("share/Report.txt")), "other"));
        // With both spellings present, the rename is refused with 409 and neither file changes.
        QCOMPARE(refusalOf([&] { _files->rename(_share, QStringLiteral("Report.txt"), QStringLiteral("report.txt")); }),
                 409);
        QCOMPARE(readFile(base(QStringLiteral("share/report.txt"))), QByteArray("report"));
        QCOMPARE(readFile(base(QStringLiteral("share/Report.txt"))), QByteArray("other"));
    }

    void newFolders()
    {
        // The name is trimmed and a trailing slash on the parent is accepted; the answer is the
        // new folder's row.
        const Json row = _files->mkdir(_share, QStringLiteral("docs/"), QStringLiteral(" New "));
        QCOMPARE_JSON(row["p"], "docs/New");
        QCOMPARE_JSON(row["d"], true);
        QVERIFY(QFileInfo(base(QStringLiteral("share/docs/New"))).isDir());
        QCOMPARE_JSON(_files->mkdir(_share, {}, QStringLiteral("top"))["p"], "top");
        QCOMPARE(refusalText([&] { _files->mkdir(_share, QStringLiteral("docs"), QStringLiteral("a.txt")); }),
                 QStringLiteral("Something called a.txt is already there"));
        // An existing name gets 409, a file as parent 404, and a name ending in a dot 400; a.txt
        // is untouched throughout.
        QCOMPARE(refusalOf([&] { _files->mkdir(_share, QStringLiteral("docs"), QStringLiteral("New")); }), 409);
        QCOMPARE(refusalOf([&] { _files->mkdir(_share, QStringLiteral("docs/a.txt"), QStringLiteral("x")); }), 404);
        QCOMPARE(refusalOf([&] { _files->mkdir(_share, QStringLiteral("docs"), QStringLiteral("bad.")); }), 400);
        QCOMPARE(readFile(base(QStringLiteral("share/docs/a.txt"))), QByteArray("content of share/docs/a.txt"));
    }

    // ---- Move and copy ----

    void moveIntoItsOwnFolderDoesNothing()
    {
        // Moving an item into the folder it already lies in answers ok and creates no numbered
        // copy.
        QCOMPARE_JSON(transfer({{_share, QStringLiteral("docs/a.txt")}}, _share, QStringLiteral("docs"), false), (Json{{"ok", true}}));
        QCOMPARE(QDir(base(QStringLiteral("share/docs"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        // An empty item list answers ok even for a place that is not shared.
        QCOMPARE_JSON(transfer({}, QStringLiteral("gone"), {}, false), (Json{{"ok", true}}));
    }

    void moveRefusals_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("text");
        QTest::newRow("into itself") << "docs" << "docs" << false << "A folder can't be moved into itself";
        QTest::newRow("below itself") << "docs" << "docs/sub" << false << "A folder can't be moved into itself";
        // The destination reaches docs' own sub-folder through inlink, and is still refused.
        QTest::newRow("below itself through a link") << "docs" << "inlink/sub" << false
                                                     << "A folder can't be moved into itself";
        QTest::newRow("copied below itself") << "docs" << "docs/sub" << true << "A folder can't be copied into itself";
        QTest::newRow("copied below itself through a link") << "docs" << "inlink/sub" << true
                                                            << "A folder can't be copied into itself";
        // "" and "/" both name the place itself, for a move and a copy alike.
        QTest::newRow("the place itself") << "" << "docs" << false << "Shared folders themselves can't be moved";
        QTest::newRow("the place itself, copied") << "/" << "docs" << true << "Shared folders themselves can't be moved";
        QTest::newRow("onto a file") << "docs/b.txt" << "docs/a.txt" << true << "Pick a folder";
        QTest::newRow("into nothing") << "docs/b.txt" << "nothing" << false << "That file is gone";
    }

    void moveRefusals()
    {
        QFETCH(QString, item);
        QFETCH(QString, destination);
        QFETCH(bool, copy);
        QFETCH(QString, text);
        // Every row is also tried with an unknown source place and an unknown destination place,
        // then the tree is checked to be intact.
        QCOMPARE(refusalText([&] { transfer({{_share, item}}, _share, destination, copy); }), text);
        QCOMPARE(refusalText([&] { transfer({{QStringLiteral("gone"), item}}, _share, destination, copy); }),
                 QStringLiteral("That folder is no longer shared"));
        QCOMPARE(refusalText([&] { transfer({{_share, item}}, QStringLiteral("gone"), destination, copy); }),
                 QStringLiteral("That folder is no longer shared"));
        QVERIFY(QFileInfo(base(QStringLiteral("share/docs/sub/deep.txt"))).isFile());
        QVERIFY(QFileInfo(base(QStringLiteral("share/docs/b.txt"))).isFile());
    }

    void movesBetweenPlaces()
    {
        // Two items, a file and a folder, moved into the top of the linked place, end up in
        // realshare and vanish from the share.
        transfer({{_share, QStringLiteral("docs/a.txt")}, {_share, QStringLiteral("docs/sub")}}, _linked, {}, false);
        QCOMPARE(readFile(base(QStringLiteral("realshare/a.txt"))), QByteArray("content of share/docs/a.txt"));
        QVERIFY(QFileInfo(base(QStringLiteral("realshare/sub/deep.txt"))).isFile());
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/sub"))));
        // Never replaced: the next free name is taken.
        QVERIFY(writeFile(base(QStringLiteral("share/docs/a.txt")), "second"));
        transfer({{_share, QStringLiteral("docs/a.txt")}}, _linked, {}, false);
        // The name is taken, so the second a.txt arrives as "a (1).txt" and the first keeps its
        // content.
        QCOMPARE(readFile(base(QStringLiteral("realshare/a (1).txt"))), QByteArray("second"));
        QCOMPARE(readFile(base(QStringLiteral("realshare/a.txt"))), QByteArray("content of share/docs/a.txt"));
    }

    void copiesTakeTheNextFreeName()
    {
        QVERIFY(writeFile(base(QStringLiteral("share/x.txt")), "x"));
        QVERIFY(writeFile(base(QStringLiteral("share/docs/x.txt")), "old"));
        QVERIFY(writeFile(base(QStringLiteral("share/docs/x (1).txt")), "old 1"));
        // x.txt and x (1).txt are already there, so the copy becomes x (2).txt and its source
        // stays.
        transfer({{_share, QStringLiteral("x.txt")}}, _share, QStringLiteral("docs"), true);
        QCOMPARE(readFile(base(QStringLiteral("share/docs/x (2).txt"))), QByteArray("x"));
        QCOMPARE(readFile(base(QStringLiteral("share/docs/x.txt"))), QByteArray("old"));
        QCOMPARE(readFile(base(QStringLiteral("share/x.txt"))), QByteArray("x"));
        // Copying next to itself makes a numbered copy.
        transfer({{_share, QStringLiteral("docs/b.txt")}}, _share, QStringLiteral("docs"), true);
        QCOMPARE(readFile(base(QStringLiteral("share/docs/b (1).txt"))), QByteArray("content of share/docs/b.txt"));
    }

    void uniqueNames_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        // The number goes before the last dot, after the whole name when there is no dot, and
        // before ".env" with an empty stem; folders and dangling links count as taken.
        QTest::newRow("free") << QStringList() << "photo.jpg" << "photo.jpg";
        QTest::newRow("taken") << QStringList{u"photo.jpg"_s} << "photo.jpg" << "photo (1).jpg";
        QTest::newRow("two taken") << QStringList{u"photo.jpg"_s, u"photo (1).jpg"_s} << "photo.jpg" << "photo (2).jpg";
        QTest::newRow("last dot") << QStringList{u"archive.tar.gz"_s} << "archive.tar.gz" << "archive.tar (1).gz";
        QTest::newRow("no extension") << QStringList{u"README"_s} << "README" << "README (1)";
        QTest::newRow("dot file") << QStringList{u".env"_s} << ".env" << " (1).env";
        QTest::newRow("by a folder") << QStringList{u"pics/"_s} << "pics" << "pics (1)";
        QTest::newRow("by a dangling link") << QStringList{u"ghost@"_s} << "ghost" << "ghost (1)";
    }

    void uniqueNames()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, name);
        QFETCH(QString, result);
        const QString folder = base(QStringLiteral("unique"));
        QDir().mkpath(folder);
        // A trailing '/' makes the entry a folder and a trailing '@' a dangling link; anything
        // else is a file.
        for (const auto& entry : present) {
            if (entry.endsWith(u'/'))
                QDir().mkpath(folder + u'/' + entry);
            else if (entry.endsWith(u'@'))
                QVERIFY(QFile::link(base(QStringLiteral("nowhere")), folder + u'/' + entry.chopped(1)));
            else
                QVERIFY(writeFile(folder + u'/' + entry, "x"));
        }
        // _unique returns the full path in the folder, not just the name.
        QCOMPARE(PcFiles::_unique(folder, name), folder + u'/' + result);
    }

    // A folder copied into itself or below itself is refused before anything is written.
    void copyIntoItselfIsRefused()
    {
        QVERIFY(writeFile(base(QStringLiteral("share/a/b/inner.txt")), "inner"));
        QVERIFY(writeFile(base(QStringLiteral("share/a/top.txt")), "top"));
        // Copying a into a/b and into a itself are both refused, and the listings after show
        // nothing was written.
        for (const auto& into : {QStringLiteral("a/b"), QStringLiteral("a")}) {
            QCOMPARE(refusalText([&] { transfer({{_share, QStringLiteral("a")}}, _share, into, true); }),
                     QStringLiteral("A folder can't be copied into itself"));
        }
        QCOMPARE(QDir(base(QStringLiteral("share/a/b"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("inner.txt")});
        QCOMPARE(QDir(base(QStringLiteral("share/a"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("b"), QStringLiteral("top.txt")}));
    }

    void copyLeavesLinksAndHiddenEntriesOut()
    {
        // A hidden file, a system name and a link leading outside are added to docs before the
        // copy.
        QVERIFY(writeFile(base(QStringLiteral("share/docs/.secret")), "s"));
        QVERIFY(writeFile(base(QStringLiteral("share/docs/Thumbs.db")), "t"));
        QVERIFY(QFile::link(base(QStringLiteral("outside")), base(QStringLiteral("share/docs/escape"))));
        _canary->events();
        transfer({{_share, QStringLiteral("docs")}}, _linked, {}, true);
        // Only a.txt, b.txt and sub arrive: hidden entries, system names and links are left out.
        QCOMPARE(QDir(base(QStringLiteral("realshare/docs"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("sub")}));
    }

    // A move to another file system copies and then deletes exactly what it copied.
    void moveAcrossVolumes()
    {
        // /dev/shm serves as a second file system; the test is skipped when it cannot be used or
        // shares a device with the temporary folder.
        QTemporaryDir other(QStringLiteral("/dev/shm/dorvo-test-XXXXXX"));
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(base()).device())
            QSKIP("needs a second file system at /dev/shm");
        QVERIFY(writeFile(base(QStringLiteral("share/docs/sub/.keep")), "hidden"));
        QVERIFY(QFile::link(base(QStringLiteral("outside")), base(QStringLiteral("share/docs/escape"))));
        _canary->events();
        shareFolders({base(QStringLiteral("share")), other.path()});
        const QString otherId = SharedRoots::placeIdOf(other.path());
        // Only the visible entries are copied across; the source keeps the hidden .keep with its
        // folder and the link, so nothing uncopied is deleted.
        transfer({{_share, QStringLiteral("docs")}}, otherId, {}, false);

        QCOMPARE(readFile(other.filePath(QStringLiteral("docs/a.txt"))), QByteArray("content of share/docs/a.txt"));
        QCOMPARE(readFile(other.filePath(QStringLiteral("docs/sub/deep.txt"))), QByteArray("content of share/docs/sub/deep.txt"));
        QVERIFY(!QFile::exists(other.filePath(QStringLiteral("docs/sub/.keep"))));
        QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("docs/escape"))));
        // Left behind: the hidden file with its folders, and the link.
        QCOMPARE(QDir(base(QStringLiteral("share/docs"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("escape"), QStringLiteral("sub")}));
        QCOMPARE(QDir(base(QStringLiteral("share/docs/sub"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral(".keep")});
    }

    // ---- Delete ----

    void deleteGoesToTheTrash()
    {
        // An empty delete reports 0 deleted and no trash used.
        QCOMPARE_JSON(remove({}), (Json{{"deleted", 0}, {"recycle", false}}));
        const Json result = remove({{_share, QStringLiteral("docs/a.txt")}, {_share, QStringLiteral("docs/sub")}});
        QCOMPARE_JSON(result, (Json{{"deleted", 2}, {"recycle", true}}));
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/sub"))));
        // The trash lies under the redirected XDG_DATA_HOME, and the deleted folder keeps its
        // content there.
        const QString trash = base(QStringLiteral("home/.local/share/Trash/files"));
        QCOMPARE(readFile(trash + QStringLiteral("/a.txt")), QByteArray("content of share/docs/a.txt"));
        QVERIFY(QFileInfo(trash + QStringLiteral("/sub/deep.txt")).isFile());
        // The place itself gets 400, and an unknown place gets the message that it is no longer
        // shared.
        QCOMPARE(refusalOf([&] { remove({{_share, QString()}}); }), 400);
        QCOMPARE(refusalText([&] { remove({{QStringLiteral("gone"), QStringLiteral("docs/b.txt")}}); }),
                 QStringLiteral("That folder is no longer shared"));
    }

    void deleteThatTheTrashRefuses()
    {
        // The trash cannot be made where the data folder is a file.
        QVERIFY(writeFile(base(QStringLiteral("blocker")), "x"));
        // The data folder now lies under a file, so no trash can be made there.
        qputenv("XDG_DATA_HOME", base(QStringLiteral("blocker/share")).toUtf8());
        const QString workingFolder = QDir::currentPath();
        QDir().mkpath(base(QStringLiteral("cwd")));
        // The working folder is switched to an empty one and restored before any comparison, so a
        // failing comparison cannot leave it switched.
        QDir::setCurrent(base(QStringLiteral("cwd")));
        const auto text = refusalText([&] { remove({{_share, QStringLiteral("docs/a.txt")}, {_share, QStringLiteral("docs/sub")}}); });
        QDir::setCurrent(workingFolder);
        // The answer is compared through localWords, and nothing is deleted, not even the first
        // item.
        QCOMPARE(text, localWords("Windows kept some of those files"));
        QCOMPARE(readFile(base(QStringLiteral("share/docs/a.txt"))), QByteArray("content of share/docs/a.txt"));
        QVERIFY(QFileInfo(base(QStringLiteral("share/docs/sub/deep.txt"))).isFile());
        // The empty working folder stays empty, so the failed delete wrote nothing relative to it.
        QCOMPARE(QDir(base(QStringLiteral("cwd"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // ---- Offers into a shared folder ----

    void destinations()
    {
        // destination returns the folder to write into; saf is false for an ordinary folder on the
        // PC.
        QCOMPARE(_files->destination(_share, QStringLiteral("docs"))
                     .dir,
                 base(QStringLiteral("share/docs")));
        QCOMPARE(_files->destination(_share, {}).dir, base(QStringLiteral("share")));
        QVERIFY(!_files->destination(_share, {}).saf);
        // A missing folder and a file are both refused as a folder that isn't there, a link out as
        // outside, and an unknown place as no longer shared.
        QCOMPARE(refusalText([&] { _files->destination(_share, QStringLiteral("vanished")); }),
                 QStringLiteral("That folder isn't there anymore"));
        QCOMPARE(refusalText([&] { _files->destination(_share, QStringLiteral("docs/a.txt")); }),
                 QStringLiteral("That folder isn't there anymore"));
        QCOMPARE(refusalText([&] { _files->destination(_share, QStringLiteral("out")); }),
                 QStringLiteral("Outside the shared folder"));
        QCOMPARE(refusalText([&] { _files->destination(QStringLiteral("gone"), {}); }),
                 QStringLiteral("That folder is no longer shared"));
    }

    void pulls()
    {
        // .git/config counts because only the file's own name is judged; a.txt appears twice, from
        // docs and from docs/sub.
        QVERIFY(writeFile(base(QStringLiteral("share/.git/config")), "c"));
        QVERIFY(writeFile(base(QStringLiteral("share/docs/sub/a.txt")), "second a"));
        const auto namesOfSources = [](const std::vector<SendSource>& sources) {
            QStringList names;
            for (const auto& source : sources)
                names << source.name;
            names.sort();
            return names;
        };
        // The top of a place: every file whose own name is not hidden; links inside stay unfollowed.
        QCOMPARE(namesOfSources(_files->sources({{_share, QString()}})),
                 (QStringList{u"a.txt"_s, u"a.txt"_s, u"b.txt"_s, u"config"_s, u"deep.txt"_s}));
        // A doubled slash through inlink still gives one source, of 27 bytes: "content of " (11)
        // plus "share/docs/b.txt" (16).
        const auto one = _files->sources({{_share, u"inlink//b.txt"_s}});
        QCOMPARE(one.size(), 1u);
        QCOMPARE(one[0].size, qint64(27));
        QCOMPARE(one[0].open()->readAll(), QByteArray("content of share/docs/b.txt"));
        // A hidden name asked for directly gives no source rather than a refusal.
        QVERIFY(_files->sources({{_share, u"desktop.ini"_s}}).empty());
        QVERIFY(_files->sources({{_share, u".hidden"_s}}).empty());
        QCOMPARE(namesOfSources(_files->sources({{_linked, u"f.txt"_s}, {u"dorvo"_s, QString()}})),
                 (QStringList{u"f.txt"_s, u"landed.txt"_s}));
        // One unknown place anywhere in the list refuses the whole call.
        QCOMPARE(refusalText([&] { _files->sources({{_share, u"docs"_s}, {u"gone"_s, QString()}}); }),
                 QStringLiteral("That folder is no longer shared"));

        // A phone's pull is walked on a worker: the walk never finishes on the caller's stack,
        // gives what `sources` gives and refuses as it does.
        auto gathering = _files->gatherSources({{_share, QString()}});
        // gatherSources returns a task that is not ready before it is awaited.
        QVERIFY(!gathering.isReady());
        QCOMPARE(namesOfSources(awaitTask(std::move(gathering))),
                 (QStringList{u"a.txt"_s, u"a.txt"_s, u"b.txt"_s, u"config"_s, u"deep.txt"_s}));
        QCOMPARE(refusalText([&] { awaitTask(_files->gatherSources({{u"gone"_s, QString()}})); }),
                 QStringLiteral("That folder is no longer shared"));
    }

    void rawFiles()
    {
        // file reads a plain file; a folder is refused as a missing file, and the top of a place
        // as one that can't be changed.
        QCOMPARE(readFile(_files->file(_share, QStringLiteral("docs/a.txt"))), QByteArray("content of share/docs/a.txt"));
        QCOMPARE(refusalText([&] { _files->file(_share, QStringLiteral("docs")); }), QStringLiteral("That file is gone"));
        QCOMPARE(refusalText([&] { _files->file(_share, {}); }),
                 QStringLiteral("Shared folders themselves can't be changed"));
    }
};

QTEST_GUILESS_MAIN(PcFilesTest)
#include "pc_files_test.moc"
