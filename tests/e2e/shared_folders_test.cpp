// The shared-folder routes end to end: a started controller sharing a temporary tree, and a
// fake phone that pairs and browses it over HTTPS on loopback.

#include "core/base/digest.h"
#include "core/controller/dorvo.h"
#include "core/base/dorvo_exception.h"
#include "core/base/platform_words.h"
#include "core/transfers/inbox.h"
#include "core/files/pc_files.h"
#include "core/link/peer_client.h"
#include "core/files/shared_roots.h"
#include "platform/platform.h"
#include "support/canary.h"
#include "support/fake_phone.h"
#include "support/file_tree.h"
#include "support/http_replies.h"
#include "support/settle.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSslSocket>
#include <QtTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace Qt::StringLiterals;

namespace {
// Reads a JSON string as a QString; used on reply fields that are expected to be strings.
QString text(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// Returns keys in the order the reply's object yields them, so a comparison with a list checks
// both which keys are present and their order.
QStringList keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Returns the string at key for each row, in row order, so a listing's names, paths or ids can be
// compared as one sequence.
QStringList column(const Json& rows, const char* key)
{
    QStringList values;
    for (const auto& row : rows)
        values << text(row[key]);
    return values;
}

// Lists every shared-folder route as method and path, plus one unknown path. browsingTurnedOff
// expects all twelve to get the same 403, so with browsing off even a path that unknownRoutes
// shows as 404 gets the 403 instead.
const QStringList fsRoutes = {
    QStringLiteral("GET /v1/fs/roots"),   QStringLiteral("GET /v1/fs/list"),    QStringLiteral("GET /v1/fs/search"),
    QStringLiteral("GET /v1/fs/thumb"),   QStringLiteral("GET /v1/fs/raw"),     QStringLiteral("POST /v1/fs/pull"),
    QStringLiteral("POST /v1/fs/rename"), QStringLiteral("POST /v1/fs/mkdir"),  QStringLiteral("POST /v1/fs/move"),
    QStringLiteral("POST /v1/fs/copy"),   QStringLiteral("POST /v1/fs/delete"), QStringLiteral("GET /v1/fs/other"),
};
} // namespace

// One real controller shares three folders of a temporary tree (share, inbox and other), and a
// paired fake phone drives its fs routes. Before each test the tree is rebuilt and browsing is
// switched on, so tests may change files and settings freely. After each test, a canary watching
// the outside folder must have seen no access.
class SharedFoldersTest : public QObject {
    Q_OBJECT

    QTemporaryDir _tmp;
    // Handed to the controller as a raw pointer, so it must outlive _pc; cleanupTestCase resets it
    // last.
    std::unique_ptr<SharedRoots> _settings;
    std::unique_ptr<Dorvo> _pc;
    std::unique_ptr<FakePhone> _phone;
    // Watches outside/ and canary.txt, which the share reaches only through the out and outfile
    // links. A fresh canary is armed for every test.
    std::unique_ptr<Canary> _canary;
    QString _share; // place id of base/share
    QString _other; // place id of base/other

    // Returns an absolute path under the temporary directory.
    QString base(const QString& relative) const { return _tmp.filePath(relative); }
    FakePhone& phone() { return *_phone; }

    // The tree every test starts from.
    void buildTree()
    {
        // Leftovers from the previous test go first. Removing a folder that does not exist still
        // succeeds, so the first build passes too.
        for (const auto* folder : {"inbox", "share", "other", "outside"})
            QVERIFY(QDir(base(QString::fromLatin1(folder))).removeRecursively());
        // Every file holds "content of " plus its own relative path, which tests read back to tell
        // files apart. desktop.ini, Thumbs.db, ~$lock.docx and .hidden are names the listing
        // leaves out, and search does not look inside node_modules.
        for (const char* file : {"inbox/landed.txt", "share/docs/a.txt", "share/docs/b.txt", "share/docs/sub/deep.txt",
                                 "share/Aardvark.txt", "share/_notes.txt", "share/.hidden", "share/desktop.ini",
                                 "share/Thumbs.db", "share/~$lock.docx", "share/node_modules/nm-hit.txt",
                                 "other/o.txt", "outside/canary.txt"})
            QVERIFY(writeFile(base(QString::fromUtf8(file)), QByteArray("content of ") + file));
        // Two empty folders test the case-blind order of folders: alpha comes before Zeta.
        for (const auto* folder : {"share/alpha", "share/Zeta"})
            QVERIFY(QDir().mkpath(base(QString::fromLatin1(folder))));
        // The picture is 600 by 300, twice as wide as it is high, so every thumbnail is expected
        // at half its width in height and never larger than this.
        QImage picture(600, 300, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(base(QStringLiteral("share/pic.png")), "PNG"));
        // out and outfile lead outside the share, to a folder and to a file. inlink is relative
        // and names docs, so it stays inside. The share's top then holds fourteen entries, the
        // count hostilePaths checks.
        QVERIFY(QFile::link(base(QStringLiteral("outside")), base(QStringLiteral("share/out"))));
        QVERIFY(QFile::link(base(QStringLiteral("outside/canary.txt")), base(QStringLiteral("share/outfile"))));
        QVERIFY(QFile::link(QStringLiteral("docs"), base(QStringLiteral("share/inlink"))));
    }

    // Only for rows of the share, since the expected values come from the file under share/. Keys
    // must be r, p, n, d, s, m in that order, size is 0 for folders, and m is the last-modified
    // time in milliseconds.
    void expectRow(const Json& row, const QString& root, const QString& path, bool folder)
    {
        const QFileInfo info(base(QStringLiteral("share/") + path));
        QCOMPARE(keysOf(row), (QStringList{u"r"_s, u"p"_s, u"n"_s, u"d"_s, u"s"_s, u"m"_s}));
        QCOMPARE(text(row["r"]), root);
        QCOMPARE(text(row["p"]), path);
        QCOMPARE(text(row["n"]), info.fileName());
        QCOMPARE(row["d"].get<bool>(), folder);
        QCOMPARE(row["s"].get<qint64>(), folder ? 0 : info.size());
        QCOMPARE(row["m"].get<qint64>(), info.lastModified().toMSecsSinceEpoch());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_tmp.isValid());
        // The trash and the settings' known folders live in the test's own home.
        qputenv("HOME", base(QStringLiteral("home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", base(QStringLiteral("home/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", base(QStringLiteral("home/.local/share")).toUtf8());
        QVERIFY(QDir().mkpath(base(QStringLiteral("home"))));
        buildTree();

        // The inbox is in the list too, and the system's default folders are not.
        _settings = std::make_unique<SharedRoots>();
        _settings->restore(true, QStringList{base(QStringLiteral("share")), base(QStringLiteral("inbox")),
                                             base(QStringLiteral("other"))});
        // Place ids derive from each folder's path and are the "r" value of every request.
        _share = SharedRoots::placeIdOf(base(QStringLiteral("share")));
        _other = SharedRoots::placeIdOf(base(QStringLiteral("other")));

        seedIdentity(base(QStringLiteral("data")));
        auto config = testConfig(base(QStringLiteral("data")));
        // The controller's inbox is base/inbox, the same folder the settings share, and the one
        // holding landed.txt.
        config.inboxDir = base(QStringLiteral("inbox"));
        _pc = std::make_unique<Dorvo>(config);
        // Without shared roots the controller answers the fs routes with 403, as
        // noServiceWithoutSettings shows.
        _pc->sharedRoots = _settings.get();
        QCoro::waitFor(_pc->start());
        // start() is awaited to its end; if the controller is not ready, its error becomes the
        // failure message.
        QVERIFY2(_pc->ready, qPrintable(_pc->error.value_or(QString())));

        _phone = std::make_unique<FakePhone>();
        QCoro::waitFor(_phone->start());
        // Pairing gives the phone the id and secret that the raw requests below send as x-dorvo-id
        // and x-dorvo-key.
        const auto paired = settle(_phone->pair(_pc->pairingCode()));
        QVERIFY2(!paired.error, paired.describe().constData());
    }

    void cleanupTestCase()
    {
        // The phone goes before the controller, and the settings go last because the controller
        // points at them.
        _phone.reset();
        _pc.reset();
        _settings.reset();
    }

    void init()
    {
        // Restores the tree, and the switch that browsingTurnedOff turns off, whichever test ran
        // before.
        buildTree();
        _settings->setBrowseEnabled(true);
        _canary = std::make_unique<Canary>();
        _canary->arm(base(QStringLiteral("outside")), base(QStringLiteral("outside/canary.txt")));
    }

    // Whatever a test sent, nothing outside the shared folders was read or touched.
    void cleanup()
    {
        QCOMPARE(_canary->events(), QStringList());
        _canary.reset();
        // Puts back the platform's recycle bin, because deletes installs a recycler that always
        // fails.
        _pc->files()->setRecyclerForTesting([](const std::vector<QString>& paths) {
            std::vector<std::string> native;
            for (const auto& path : paths)
                native.push_back(path.toStdString());
            return platform::moveToRecycleBin(native);
        });
    }

    // ---- Browsing ----

    void roots()
    {
        const auto reply = settle(phone().fsRoots());
        QCOMPARE(endOf(reply), u"ok"_s);
        QCOMPARE(keysOf(*reply.value), (QStringList{u"roots"_s, u"name"_s}));
        // name is the PC's own name, given beside the list of roots.
        QCOMPARE(text((*reply.value)["name"]), _pc->me->name);
        const auto& roots = (*reply.value)["roots"];
        // The inbox is shared in the settings too, and listed once, first, as the built-in place.
        QCOMPARE(column(roots, "id"), (QStringList{u"dorvo"_s, _share, _other}));
        QCOMPARE(column(roots, "name"), (QStringList{u"Dorvo"_s, u"share"_s, u"other"_s}));
        // A root carries only id and name, with no path.
        QCOMPARE(keysOf(roots[0]), (QStringList{u"id"_s, u"name"_s}));
    }

    void listing()
    {
        const auto top = settle(phone().fsList(_share));
        QCOMPARE(endOf(top), u"ok"_s);
        // The reply holds only entries, with no complete flag, unlike search.
        QCOMPARE(keysOf(*top.value), QStringList{u"entries"_s});
        const auto& entries = (*top.value)["entries"];
        // Folders first, then files, by lower-cased name; hidden names and links left out.
        QCOMPARE(column(entries, "n"), (QStringList{u"alpha"_s, u"docs"_s, u"node_modules"_s, u"Zeta"_s,
                                                    u"_notes.txt"_s, u"Aardvark.txt"_s, u"pic.png"_s}));
        // These indexes follow the order above: docs is second and Aardvark.txt sixth.
        expectRow(entries[1], _share, u"docs"_s, true);
        expectRow(entries[5], _share, u"Aardvark.txt"_s, false);

        // Inside docs, sub comes before the files, and each path runs from the place's top.
        const auto docs = settle(phone().fsList(_share, u"docs"_s));
        QCOMPARE(endOf(docs), u"ok"_s);
        QCOMPARE(column((*docs.value)["entries"], "p"), (QStringList{u"docs/sub"_s, u"docs/a.txt"_s, u"docs/b.txt"_s}));
        expectRow((*docs.value)["entries"][1], _share, u"docs/a.txt"_s, false);

        // A link to another folder inside the share is followed, and its rows keep the path through it.
        const auto linked = settle(phone().fsList(_share, u"inlink/"_s));
        QCOMPARE(endOf(linked), u"ok"_s);
        QCOMPARE(column((*linked.value)["entries"], "p"), (QStringList{u"inlink/sub"_s, u"inlink/a.txt"_s, u"inlink/b.txt"_s}));

        // dorvo is the inbox.
        const auto inbox = settle(phone().fsList(u"dorvo"_s));
        QCOMPARE(endOf(inbox), u"ok"_s);
        QCOMPARE(column((*inbox.value)["entries"], "n"), QStringList{u"landed.txt"_s});

        // A file asked for as a folder, a missing path and an unknown place each get their own 404
        // text.
        QCOMPARE(endOf(settle(phone().fsList(_share, u"Aardvark.txt"_s))), u"404 That folder is gone"_s);
        QCOMPARE(endOf(settle(phone().fsList(_share, u"nothing"_s))), u"404 That file is gone"_s);
        QCOMPARE(endOf(settle(phone().fsList(u"nope"_s))), u"404 That folder is no longer shared"_s);
    }

    void search()
    {
        // A query of one letter after trimming finds nothing, though several names contain d, and
        // the answer still says complete.
        const auto one = settle(phone().fsSearch(u" d "_s));
        QCOMPARE(endOf(one), u"ok"_s);
        QCOMPARE(one.value->dump(), R"({"entries":[],"complete":true})");

        // Trimmed and case-blind; the link to docs is not walked, so deep.txt is found once.
        const auto deep = settle(phone().fsSearch(u" DEEP "_s));
        QCOMPARE(endOf(deep), u"ok"_s);
        QCOMPARE(keysOf(*deep.value), (QStringList{u"entries"_s, u"complete"_s}));
        QCOMPARE(column((*deep.value)["entries"], "p"), QStringList{u"docs/sub/deep.txt"_s});
        // The search covers every place; the single hit comes from the share.
        QCOMPARE(column((*deep.value)["entries"], "r"), QStringList{_share});
        QCOMPARE((*deep.value)["complete"], true);

        // Inside node_modules nothing is found, but the folder itself matches by its name.
        const auto inside = settle(phone().fsSearch(u"nm-hit"_s));
        QCOMPARE(column((*inside.value)["entries"], "p"), QStringList());
        const auto named = settle(phone().fsSearch(u"node_mod"_s));
        QCOMPARE(column((*named.value)["entries"], "p"), QStringList{u"node_modules"_s});

        // Hidden names are left out of search, as they are out of listings.
        const auto hidden = settle(phone().fsSearch(u"hidden"_s));
        QCOMPARE(column((*hidden.value)["entries"], "p"), QStringList());

        // There are 250 matches, more than a reply carries, so the reply is cut to 200 and marked
        // incomplete. These files go when the next test's init rebuilds other.
        for (int i = 0; i < 250; ++i)
            QVERIFY(writeFile(base(QStringLiteral("other/many/match-%1.txt").arg(i)), "m"));
        const auto many = settle(phone().fsSearch(u"match-"_s));
        QCOMPARE(endOf(many), u"ok"_s);
        QCOMPARE((*many.value)["entries"].size(), std::size_t(200));
        QCOMPARE((*many.value)["complete"], false);
    }

    // Queries built the form way (a space as "+", a plus as %2B) read as their sender meant.
    void formEncodedQueries_data()
    {
        QTest::addColumn<QByteArray>("target"); // {SHARE} stands for the share's place id
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("list, + for a space") << QByteArray("/v1/fs/list?r={SHARE}&p=Camera+Roll")
                                             << QStringList{u"Camera Roll/holiday photos.jpg"_s};
        QTest::newRow("list, %20 for a space") << QByteArray("/v1/fs/list?r={SHARE}&p=Camera%20Roll")
                                               << QStringList{u"Camera Roll/holiday photos.jpg"_s};
        QTest::newRow("list, %2B for a plus") << QByteArray("/v1/fs/list?r={SHARE}&p=C%2B%2B")
                                              << QStringList{u"C++/main.cpp"_s};
        QTest::newRow("search, + for a space") << QByteArray("/v1/fs/search?q=holiday+photos")
                                               << QStringList{u"Camera Roll/holiday photos.jpg"_s};
    }
    void formEncodedQueries()
    {
        QFETCH(QByteArray, target);
        QFETCH(QStringList, paths);
        // One name has a space and one has pluses; the encodings in the rows must reach them.
        QVERIFY(writeFile(base(u"share/Camera Roll/holiday photos.jpg"_s), "jpg"));
        QVERIFY(writeFile(base(u"share/C++/main.cpp"_s), "int main() {}"));
        target.replace("{SHARE}", _share.toUtf8());
        // The request is sent as raw bytes to the server's port, so the query arrives exactly as
        // written in the row.
        const auto request = "GET " + target + " HTTP/1.1\r\nHost: pc\r\nx-dorvo-id: " + phone().me().id.toUtf8()
                             + "\r\nx-dorvo-key: " + phone().pc()->secret.toUtf8() + "\r\n\r\n";
        const auto replies = repliesIn(rawExchange(_pc->serverPort(), request));
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies[0].status, 200);
        QCOMPARE(column(Json::parse(replies[0].body.toStdString())["entries"], "p"), paths);
    }

    void rawDownloads()
    {
        // The doubled and trailing slashes resolve to docs/a.txt. The body is the file's bytes,
        // and content-length equals its size.
        const auto a = settle(phone().fsRaw(_share, u"docs//a.txt/"_s));
        QCOMPARE(endOf(a), u"ok"_s);
        QCOMPARE(a.value->body, QByteArray("content of share/docs/a.txt"));
        QCOMPARE(a.value->header("content-type"), std::optional(QByteArray("application/octet-stream")));
        QCOMPARE(a.value->header("content-length"), std::optional(QByteArray::number(a.value->body.size())));

        // Many times the stream's chunk and the socket's write-behind, with no two chunks alike.
        QByteArray big;
        // 24 MiB is a multiple of 16, so the loop stops at 24 MiB plus 16 bytes, just past a round
        // size. Size and SHA-256 must match the file.
        for (int i = 0; big.size() < 24 * 1024 * 1024 + 7; ++i)
            big += QByteArray::number(i).rightJustified(16, '.');
        QVERIFY(writeFile(base(QStringLiteral("share/big.bin")), big));
        const auto large = settle(phone().fsRaw(_share, u"big.bin"_s));
        QCOMPARE(endOf(large), u"ok"_s);
        QCOMPARE(large.value->body.size(), big.size());
        QCOMPARE(sha256Hex(large.value->body), sha256Hex(big));

        // A folder cannot be downloaded, and an empty path names the place itself.
        QCOMPARE(endOf(settle(phone().fsRaw(_share, u"docs"_s))), u"404 That file is gone"_s);
        QCOMPARE(endOf(settle(phone().fsRaw(_share, {}))), u"400 Shared folders themselves can't be changed"_s);
    }

    void thumbnails_data()
    {
        // s is the query's size and is left out in the first row; a missing, non-numeric or empty
        // value gives 256. Otherwise s sets the width of the 600 by 300 picture. For example, 100
        // gives 100 by 50, anything below 64 (10 or -5) gives 64 by 32, and 5000 is held to 600 by
        // 300.
        QTest::addColumn<std::optional<QString>>("s");
        QTest::addColumn<QSize>("size");
        QTest::newRow("no size") << std::optional<QString>() << QSize(256, 128);
        QTest::newRow("not a number") << std::optional(u"big"_s) << QSize(256, 128);
        QTest::newRow("empty") << std::optional(QString()) << QSize(256, 128);
        QTest::newRow("100") << std::optional(u"100"_s) << QSize(100, 50);
        QTest::newRow("below the least") << std::optional(u"10"_s) << QSize(64, 32);
        QTest::newRow("negative") << std::optional(u"-5"_s) << QSize(64, 32);
        QTest::newRow("beyond the picture") << std::optional(u"5000"_s) << QSize(600, 300);
    }
    void thumbnails()
    {
        QFETCH(std::optional<QString>, s);
        QFETCH(QSize, size);
        const auto reply = settle(phone().fsThumb(_share, u"pic.png"_s, s));
        QCOMPARE(endOf(reply), u"ok"_s);
        // A private cache may keep the reply for 600 seconds. The body must start with the PNG
        // signature and decode to the row's size.
        QCOMPARE(reply.value->header("content-type"), std::optional(QByteArray("image/png")));
        QCOMPARE(reply.value->header("cache-control"), std::optional(QByteArray("private, max-age=600")));
        QCOMPARE(reply.value->header("content-length"), std::optional(QByteArray::number(reply.value->body.size())));
        QVERIFY(reply.value->body.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(QImage::fromData(reply.value->body, "PNG").size(), size);
    }

    void thumbnailRefusals()
    {
        // A text file, a folder and a .png that does not decode all get 415; only a missing file
        // gets 404.
        QCOMPARE(endOf(settle(phone().fsThumb(_share, u"Aardvark.txt"_s))), u"415 No preview for this file"_s);
        QCOMPARE(endOf(settle(phone().fsThumb(_share, u"docs"_s))), u"415 No preview for this file"_s);
        QVERIFY(writeFile(base(QStringLiteral("share/broken.png")), "not a picture"));
        QCOMPARE(endOf(settle(phone().fsThumb(_share, u"broken.png"_s))), u"415 No preview for this file"_s);
        QCOMPARE(endOf(settle(phone().fsThumb(_share, {}))), u"400 Shared folders themselves can't be changed"_s);
        QCOMPARE(endOf(settle(phone().fsThumb(_share, u"gone.png"_s))), u"404 That file is gone"_s);
    }

    // ---- Changes ----

    void renames()
    {
        // Spaces around the new name are trimmed. The reply is the renamed entry's row under its
        // new path.
        const auto renamed = settle(phone().fsRename(_share, u"docs/a.txt"_s, u" renamed.txt "_s));
        QCOMPARE(endOf(renamed), u"ok"_s);
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        expectRow(*renamed.value, _share, u"docs/renamed.txt"_s, false);

        // A change of case only is not taken as a clash with the file itself.
        const auto cased = settle(phone().fsRename(_share, u"docs/b.txt"_s, u"B.txt"_s));
        QCOMPARE(endOf(cased), u"ok"_s);
        QCOMPARE(text((*cased.value)["p"]), u"docs/B.txt"_s);

        const auto folder = settle(phone().fsRename(_share, u"alpha"_s, u"beta"_s));
        QCOMPARE(endOf(folder), u"ok"_s);
        expectRow(*folder.value, _share, u"beta"_s, true);

        // B.txt now exists, so renaming another file to it is refused, as is taking the name of
        // the folder sub.
        QCOMPARE(endOf(settle(phone().fsRename(_share, u"docs/renamed.txt"_s, u"B.txt"_s))),
                 u"409 Something called B.txt is already there"_s);
        QCOMPARE(endOf(settle(phone().fsRename(_share, u"docs/renamed.txt"_s, u"sub"_s))),
                 u"409 Something called sub is already there"_s);
        // A colon, a trailing dot, an empty or blank name, a slash and .. all get the same 400.
        for (const auto& name : {u"a:b"_s, u"notes."_s, QString(), u"  "_s, u"x/y"_s, u".."_s})
            QCOMPARE(endOf(settle(phone().fsRename(_share, u"docs/renamed.txt"_s, name))),
                     u"400 That name won't work on Windows"_s);
        QCOMPARE(endOf(settle(phone().fsRename(_share, {}, u"x"_s))), u"400 Shared folders themselves can't be changed"_s);
        QCOMPARE(endOf(settle(phone().fsRename(_share, u"gone.txt"_s, u"x"_s))), u"404 That file is gone"_s);
        QCOMPARE(endOf(settle(phone().fsRename(u"nope"_s, u"a"_s, u"x"_s))), u"404 That folder is no longer shared"_s);
        // After all the refusals, the file still has its earlier name.
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/renamed.txt"))));
    }

    void newFolders()
    {
        // With no parent, the folder is made at the place's top.
        const auto top = settle(phone().fsMkdir(_share, std::nullopt, u"New"_s));
        QCOMPARE(endOf(top), u"ok"_s);
        expectRow(*top.value, _share, u"New"_s, true);
        QVERIFY(QFileInfo(base(QStringLiteral("share/New"))).isDir());

        const auto below = settle(phone().fsMkdir(_share, u"docs/sub"_s, u"made"_s));
        QCOMPARE(endOf(below), u"ok"_s);
        QCOMPARE(text((*below.value)["p"]), u"docs/sub/made"_s);

        // An existing folder or file of the same name gets 409.
        QCOMPARE(endOf(settle(phone().fsMkdir(_share, {}, u"docs"_s))), u"409 Something called docs is already there"_s);
        QCOMPARE(endOf(settle(phone().fsMkdir(_share, {}, u"Aardvark.txt"_s))),
                 u"409 Something called Aardvark.txt is already there"_s);
        QCOMPARE(endOf(settle(phone().fsMkdir(_share, {}, u"a*b"_s))), u"400 That name won't work on Windows"_s);
        // A missing parent gets the same 404 as a missing file.
        QCOMPARE(endOf(settle(phone().fsMkdir(_share, u"gone"_s, u"x"_s))), u"404 That file is gone"_s);
        QCOMPARE(endOf(settle(phone().fsMkdir(u"nope"_s, {}, u"x"_s))), u"404 That folder is no longer shared"_s);
    }

    void movesAndCopies()
    {
        // With no target path the item goes to the top of other. The reply is only {"ok":true},
        // and the file arrives with its content.
        const auto moved = settle(phone().fsMove(FakePhone::fsItems({{_share, u"docs/a.txt"_s}}), _other));
        QCOMPARE(endOf(moved), u"ok"_s);
        QCOMPARE(moved.value->dump(), R"({"ok":true})");
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        QCOMPARE(readFile(base(QStringLiteral("other/a.txt"))), QByteArray("content of share/docs/a.txt"));

        // One copy takes a folder from the share and a file from other into Zeta. docs/a.txt was
        // moved away above, so the copy of docs holds b.txt and sub. Both sources stay where they
        // were.
        const auto copied = settle(phone().fsCopy(FakePhone::fsItems({{_share, u"docs"_s}, {_other, u"o.txt"_s}}), _share,
                                                  u"Zeta"_s));
        QCOMPARE(endOf(copied), u"ok"_s);
        QVERIFY(QFile::exists(base(QStringLiteral("share/Zeta/docs/sub/deep.txt"))));
        QVERIFY(QFile::exists(base(QStringLiteral("share/Zeta/o.txt"))));
        QVERIFY(QFile::exists(base(QStringLiteral("other/o.txt"))));

        // Never replaces: the next free name.
        const auto again = settle(phone().fsCopy(FakePhone::fsItems({{_other, u"o.txt"_s}}), _share, u"Zeta"_s));
        QCOMPARE(endOf(again), u"ok"_s);
        // o.txt already exists in Zeta, so the copy becomes o (1).txt.
        QVERIFY(QFile::exists(base(QStringLiteral("share/Zeta/o (1).txt"))));

        // Already where it should be: nothing happens.
        const auto inPlace = settle(phone().fsMove(FakePhone::fsItems({{_share, u"docs/sub"_s}}), _share, u"docs"_s));
        QCOMPARE(endOf(inPlace), u"ok"_s);
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/sub/deep.txt"))));

        // A copy into itself is refused before anything is written.
        const auto intoItself = settle(phone().fsCopy(FakePhone::fsItems({{_share, u"docs"_s}}), _share, u"docs/sub"_s));
        QCOMPARE(endOf(intoItself), u"400 A folder can't be copied into itself"_s);
        // No docs folder appears inside docs/sub.
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/sub/docs"))));
    }

    void moveAndCopyRefusals_data()
    {
        QTest::addColumn<Json>("items");
        QTest::addColumn<QString>("r");
        QTest::addColumn<QString>("p");
        QTest::addColumn<QString>("end");
        const auto share = SharedRoots::placeIdOf(base(QStringLiteral("share")));
        // Wraps fsItems so data rows can pass a braced list of place and path pairs.
        const auto items = [](std::initializer_list<std::pair<QString, QString>> list) { return FakePhone::fsItems(list); };
        // The item is the place itself, given with an empty path.
        QTest::newRow("a place itself") << items({{share, {}}}) << share << u"Zeta"_s
                                        << u"400 Shared folders themselves can't be moved"_s;
        QTest::newRow("into itself") << items({{share, u"docs"_s}}) << share << u"docs/sub"_s
                                     << u"400 A folder can't be moved into itself"_s;
        // Moving docs onto docs gets the same text as moving it into its own subfolder.
        QTest::newRow("onto itself") << items({{share, u"docs"_s}}) << share << u"docs"_s
                                     << u"400 A folder can't be moved into itself"_s;
        // The target Aardvark.txt is a file, not a folder.
        QTest::newRow("into a file") << items({{share, u"docs/a.txt"_s}}) << share << u"Aardvark.txt"_s
                                     << u"400 Pick a folder"_s;
        QTest::newRow("item not shared") << items({{u"nope"_s, u"a"_s}}) << share << QString()
                                         << u"404 That folder is no longer shared"_s;
        QTest::newRow("target not shared") << items({{share, u"docs/a.txt"_s}}) << u"nope"_s << QString()
                                           << u"404 That folder is no longer shared"_s;
        QTest::newRow("item gone") << items({{share, u"docs/zz"_s}}) << share << u"Zeta"_s << u"404 That file is gone"_s;
        QTest::newRow("target gone") << items({{share, u"docs/a.txt"_s}}) << share << u"zz"_s << u"404 That file is gone"_s;
    }
    // Each row is sent as a move and then as a copy with the same items and target. Both must be
    // refused, and the files they would take must stay where they were.
    void moveAndCopyRefusals()
    {
        QFETCH(Json, items);
        QFETCH(QString, r);
        QFETCH(QString, p);
        QFETCH(QString, end);
        const auto moved = settle(phone().fsMove(items, r, p));
        const auto copied = settle(phone().fsCopy(items, r, p));
        // A copy into itself is refused in its own words.
        const bool intoItself = end == u"400 A folder can't be moved into itself"_s;
        QCOMPARE(endOf(moved), end);
        QCOMPARE(endOf(copied), intoItself ? u"400 A folder can't be copied into itself"_s : end);
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/sub/deep.txt"))));
    }

    void deletes()
    {
        // An empty list succeeds, with nothing deleted and recycle false.
        const auto none = settle(phone().fsDelete(Json::array()));
        QCOMPARE(endOf(none), u"ok"_s);
        QCOMPARE(none.value->dump(), R"({"deleted":0,"recycle":false})");

        const auto deleted = settle(phone().fsDelete(FakePhone::fsItems({{_share, u"docs/a.txt"_s}, {_share, u"alpha"_s}})));
        QCOMPARE(endOf(deleted), u"ok"_s);
        // Both items went to the trash, so recycle is true, and the file is found under the test's
        // home.
        QCOMPARE(deleted.value->dump(), R"({"deleted":2,"recycle":true})");
        QVERIFY(!QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        QVERIFY(!QFile::exists(base(QStringLiteral("share/alpha"))));
        QCOMPARE(readFile(base(QStringLiteral("home/.local/share/Trash/files/a.txt"))),
                 QByteArray("content of share/docs/a.txt"));

        QCOMPARE(endOf(settle(phone().fsDelete(FakePhone::fsItems({{_share, {}}})))),
                 u"400 Shared folders themselves can't be changed"_s);
        // The first item is fine but the second names an unknown place. The whole request is
        // refused and b.txt stays, so delete checks every item before removing any.
        QCOMPARE(endOf(settle(phone().fsDelete(FakePhone::fsItems({{_share, u"docs/b.txt"_s}, {u"nope"_s, u"x"_s}})))),
                 u"404 That folder is no longer shared"_s);
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/b.txt"))));

        // This recycler always fails, so the delete is refused with 409 and the file stays.
        _pc->files()->setRecyclerForTesting([](const std::vector<QString>&) { return false; });
        QCOMPARE(endOf(settle(phone().fsDelete(FakePhone::fsItems({{_share, u"docs/b.txt"_s}})))),
                 u"409 "_s + localWords("Windows kept some of those files"));
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/b.txt"))));
    }

    void pulls()
    {
        // Everything below the place's top, flattened, without hidden names; links are not followed.
        const QStringList expected{u"Aardvark.txt"_s, u"_notes.txt"_s, u"a.txt"_s, u"b.txt"_s, u"deep.txt"_s,
                                   u"nm-hit.txt"_s, u"pic.png"_s};
        // The expected names follow the inbox's case-sensitive QDir::Name order, hence
        // Aardvark.txt, then _notes.txt, then a.txt. bytes sums the seven source files, and
        // node_modules is included here, unlike in search.
        qint64 bytes = 0;
        for (const auto* path : {"Aardvark.txt", "_notes.txt", "docs/a.txt", "docs/b.txt", "docs/sub/deep.txt",
                                 "node_modules/nm-hit.txt", "pic.png"})
            bytes += QFileInfo(base(QStringLiteral("share/") + QLatin1String(path))).size();

        // A "dest" that is not an object is left out.
        const auto pulled = settle(phone().fsPull(FakePhone::fsItems({{_share, u"/"_s}}), Json("somewhere")));
        QCOMPARE(endOf(pulled), u"ok"_s);
        QCOMPARE(keysOf(*pulled.value), (QStringList{u"transferId"_s, u"count"_s, u"bytes"_s}));
        // count and bytes must equal the seven files and their total size.
        QCOMPARE((*pulled.value)["count"].get<int>(), expected.size());
        QCOMPARE((*pulled.value)["bytes"].get<qint64>(), bytes);

        const auto id = text((*pulled.value)["transferId"]);
        // The transfer is found by the id in the reply and awaited for up to 20 s until it stops;
        // it must end as done.
        const auto transfer = std::find_if(_pc->transfers().begin(), _pc->transfers().end(),
                                           [&](const auto& t) { return t->transferId == id; });
        QVERIFY(transfer != _pc->transfers().end());
        QTRY_VERIFY_WITH_TIMEOUT(!(*transfer)->active(), 20000);
        QCOMPARE((*transfer)->state, TransferState::done);
        // Files land flat in the fake phone's inbox; deep.txt's content shows it came from
        // docs/sub. They are removed afterwards so the phone's inbox is empty for later tests.
        const QDir inbox(phone().controller().inbox->dir());
        QCOMPARE(inbox.entryList(QDir::Files, QDir::Name), expected);
        QCOMPARE(readFile(inbox.filePath(u"deep.txt"_s)), QByteArray("content of share/docs/sub/deep.txt"));
        for (const auto& name : expected)
            QVERIFY(QFile::remove(inbox.filePath(name)));
    }

    void pullRefusals()
    {
        const auto nothing = u"400 Nothing to send in there"_s;
        // Each of these has nothing left to send once hidden names are dropped: a lone hidden
        // file, an empty folder with desktop.ini, or no items at all.
        QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{_share, u".hidden"_s}})))), nothing);
        QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{_share, u"alpha"_s}, {_share, u"desktop.ini"_s}})))),
                 nothing);
        QCOMPARE(endOf(settle(phone().fsPull(Json::array()))), nothing);
        // One missing item refuses the whole pull, even beside a good one.
        QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{u"nope"_s, u"a"_s}})))),
                 u"404 That folder is no longer shared"_s);
        QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{_share, u"docs/a.txt"_s}, {_share, u"gone"_s}})))),
                 u"404 That file is gone"_s);
        // The only transfer allowed is one that has finished, such as the one pulls leaves behind.
        QVERIFY(_pc->transfers().empty() || !_pc->transfers().front()->active());
    }

    // ---- Refusals on the wire ----

    void malformedRequests_data()
    {
        // Each of the four item-list routes is sent five broken bodies by POST; start is text the
        // error message must contain.
        QTest::addColumn<QString>("route");
        QTest::addColumn<Json>("body");
        QTest::addColumn<QString>("start"); // of the error text
        const auto share = SharedRoots::placeIdOf(base(QStringLiteral("share")));
        const Json good = FakePhone::fsItems({{share, u"docs/a.txt"_s}});
        for (const auto* route : {"move", "copy", "delete", "pull"}) {
            const auto path = QStringLiteral("/v1/fs/") + QLatin1String(route);
            QTest::addRow("%s items missing", route) << path << Json{{"r", share.toStdString()}} << u"\"items\" is not a list"_s;
            QTest::addRow("%s items a text", route) << path << Json{{"items", "docs/a.txt"}, {"r", share.toStdString()}}
                                                    << u"\"items\" is not a list"_s;
            QTest::addRow("%s item a text", route) << path << Json{{"items", {"docs/a.txt"}}, {"r", share.toStdString()}}
                                                   << u"an item is not an object"_s;
            QTest::addRow("%s item without place", route)
                << path << Json{{"items", {Json{{"p", "docs/a.txt"}}}}, {"r", share.toStdString()}} << u"missing or invalid \"r\""_s;
            QTest::addRow("%s path a number", route)
                << path << Json{{"items", {Json{{"r", share.toStdString()}, {"p", 1}}}}, {"r", share.toStdString()}}
                << u"missing or invalid \"p\""_s;
        }
        QTest::newRow("move without target") << u"/v1/fs/move"_s << Json{{"items", good}} << u"missing or invalid \"r\""_s;
        QTest::newRow("rename without name") << u"/v1/fs/rename"_s << Json{{"r", share.toStdString()}, {"p", "docs/a.txt"}}
                                             << u"missing or invalid \"name\""_s;
        QTest::newRow("rename without path") << u"/v1/fs/rename"_s << Json{{"r", share.toStdString()}, {"name", "x"}}
                                             << u"missing or invalid \"p\""_s;
        QTest::newRow("mkdir without place") << u"/v1/fs/mkdir"_s << Json{{"name", "x"}} << u"missing or invalid \"r\""_s;
    }
    void malformedRequests()
    {
        QFETCH(QString, route);
        QFETCH(Json, body);
        QFETCH(QString, start);
        const auto outcome = settle(phone().call(u"POST"_s, route, body));
        const auto refused = outcome.errorAs<DorvoException>();
        QVERIFY2(refused, outcome.describe().constData());
        // A malformed body is answered with status 500, and the message names the broken field.
        QCOMPARE(refused->status(), std::optional(500));
        QVERIFY2(refused->message().contains(start), qPrintable(refused->message()));
        // None of these rows changed anything: a.txt stays, and no x was made by rename or mkdir.
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/a.txt"))));
        QVERIFY(!QFile::exists(base(QStringLiteral("share/x"))));
    }

    void unknownRoutes_data()
    {
        // Unknown names, the bare prefix, wrong methods and a trailing slash all get 404 Not
        // found.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("other") << u"GET"_s << u"/v1/fs/other"_s;
        QTest::newRow("bare prefix") << u"GET"_s << u"/v1/fs/"_s;
        QTest::newRow("rename by GET") << u"GET"_s << u"/v1/fs/rename"_s;
        QTest::newRow("list by POST") << u"POST"_s << u"/v1/fs/list"_s;
        QTest::newRow("raw by PUT") << u"PUT"_s << u"/v1/fs/raw"_s;
        QTest::newRow("trailing slash") << u"GET"_s << u"/v1/fs/roots/"_s;
    }
    void unknownRoutes()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        // Only requests other than GET carry a body, an empty object.
        const auto body = method == u"GET"_s ? std::optional<Json>() : std::optional<Json>(Json::object());
        QCOMPARE(endOf(settle(phone().call(method, path, body))), u"404 Not found"_s);
    }

    void browsingTurnedOff()
    {
        // Every route is sent a well-formed request: query r and p, plus a body with items and a
        // target where the method takes one.
        _settings->setBrowseEnabled(false);
        const auto expected = u"403 Browsing is turned off on "_s + _pc->me->name;
        for (const auto& route : fsRoutes) {
            const auto method = route.section(QLatin1Char(' '), 0, 0);
            const auto path = route.section(QLatin1Char(' '), 1);
            const auto body = method == u"GET"_s ? std::optional<Json>()
                                                  : std::optional<Json>(Json{{"items", FakePhone::fsItems({{_share, u"docs/a.txt"_s}})},
                                                                             {"r", _other.toStdString()}});
            // Each must get 403 naming this PC, and the move, copy or delete it asked for must not
            // have run.
            QCOMPARE(endOf(settle(phone().call(method, path, body, {{u"r"_s, _share}, {u"p"_s, u"docs"_s}}))), expected);
        }
        QVERIFY(QFile::exists(base(QStringLiteral("share/docs/a.txt"))));

        // Hello says so, and offers are not browsing: they are answered by their own route.
        const auto hello = settle(phone().call(u"POST"_s, u"/v1/hello"_s, Json::object()));
        QCOMPARE(endOf(hello), u"ok"_s);
        QCOMPARE((*hello.value)["browse"], false);
        // An offer of one file is accepted from offset 0, then cancelled at once so no transfer is
        // left behind.
        const Json offer{{"transferId", "t-browse-off"}, {"files", {Json{{"id", "f1"}, {"name", "x.txt"}, {"size", 1}}}}};
        const auto offered = settle(phone().call(u"POST"_s, u"/v1/offer"_s, offer));
        QCOMPARE(endOf(offered), u"ok"_s);
        QCOMPARE(offered.value->dump(), R"({"offsets":{"f1":0}})");
        QCOMPARE(endOf(settle(phone().call(u"POST"_s, u"/v1/cancel"_s, Json{{"transferId", "t-browse-off"}}))), u"ok"_s);

        // The refused request's body is read to its end, so the connection serves the next one.
        const auto auth = "x-dorvo-id: " + phone().me().id.toUtf8() + "\r\nx-dorvo-key: " + phone().pc()->secret.toUtf8() + "\r\n";
        // A 200000-byte body goes on a refused mkdir, followed by a second request on the same
        // connection. rawExchange is told to expect two replies, and both must be 403 carrying the
        // error text without its status.
        const QByteArray body(200000, 'b');
        const auto request = "POST /v1/fs/mkdir HTTP/1.1\r\nHost: pc\r\n" + auth + "Content-Length: "
                             + QByteArray::number(body.size()) + "\r\n\r\n" + body
                             + "GET /v1/fs/roots HTTP/1.1\r\nHost: pc\r\n" + auth + "\r\n";
        const auto replies = repliesIn(rawExchange(_pc->serverPort(), request, 2));
        QCOMPARE(replies.size(), 2);
        for (const auto& reply : replies) {
            QCOMPARE(reply.status, 403);
            QCOMPARE(text(Json::parse(reply.body.toStdString())["error"]), expected.mid(4));
        }

        // With browsing on again, the routes answer once more.
        _settings->setBrowseEnabled(true);
        QCOMPARE(endOf(settle(phone().fsRoots())), u"ok"_s);
    }

    // A second controller with no shared roots set, and a second phone paired with it: the fs
    // routes get 403, even for an empty delete. Both are destroyed at the end of this test.
    void noServiceWithoutSettings()
    {
        QTemporaryDir folder;
        seedIdentity(folder.path());
        auto config = testConfig(folder.path());
        config.inboxDir = folder.filePath(QStringLiteral("inbox"));
        Dorvo pc(config);
        QCoro::waitFor(pc.start());
        QVERIFY(pc.ready);
        FakePhone other(QStringLiteral("Other"));
        QCoro::waitFor(other.start());
        QCOMPARE(endOf(settle(other.pair(pc.pairingCode()))), u"ok"_s);
        QCOMPARE(endOf(settle(other.fsRoots())), u"403 Browsing is turned off on "_s + pc.me->name);
        QCOMPARE(endOf(settle(other.fsDelete(Json::array()))), u"403 Browsing is turned off on "_s + pc.me->name);
    }

    // Paths meant to leave the shared folder or to break its resolution, on every route that
    // takes a place and a path or a list of items.
    void hostilePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("end"); // wherever the place itself is not allowed
        QTest::addColumn<bool>("isRoot"); // names the place itself
        // There are four outcomes. Malformed paths get 400 Bad path; absolute paths and overlong
        // names are read as names inside the share and found gone; links leading outside get 403;
        // empty or slash-only paths name the place itself.
        const auto bad = u"400 Bad path"_s;
        const auto gone = u"404 That file is gone"_s;
        const auto outside = u"403 Outside the shared folder"_s;
        const auto itself = u"400 Shared folders themselves can't be changed"_s;
        QTest::newRow("dot dot") << u".."_s << bad << false;
        QTest::newRow("dot dot deep") << u"docs/../../outside/canary.txt"_s << bad << false;
        QTest::newRow("dot") << u"."_s << bad << false;
        QTest::newRow("dot inside") << u"docs/./a.txt"_s << bad << false;
        QTest::newRow("backslash") << u"docs\\a.txt"_s << bad << false;
        QTest::newRow("backslash up") << u"..\\outside\\canary.txt"_s << bad << false;
        QTest::newRow("colon") << u"c:x"_s << bad << false;
        QTest::newRow("drive") << u"C:\\Windows\\win.ini"_s << bad << false;
        QTest::newRow("drive forward") << u"C:/Windows"_s << bad << false;
        QTest::newRow("stream") << u"docs/a.txt:secret"_s << bad << false;
        // A NUL inside a path, followed by a way up.
        QTest::newRow("nul") << (u"docs/a.txt"_s + QChar(0) + u"/../../outside"_s) << bad << false;
        QTest::newRow("nul alone") << QString(QChar(0)) << bad << false;
        // hostilePaths replaces this with the canary's full path.
        QTest::newRow("absolute canary") << u"@canary"_s << gone << false; // its full path
        QTest::newRow("absolute system file") << u"/etc/passwd"_s << gone << false;
        QTest::newRow("long name") << QString(5000, QLatin1Char('x')) << gone << false;
        QTest::newRow("long path") << u"docs/"_s.repeated(1000) << gone << false;
        QTest::newRow("link out") << u"out"_s << outside << false;
        QTest::newRow("through link out") << u"out/canary.txt"_s << outside << false;
        QTest::newRow("file link out") << u"outfile"_s << outside << false;
        QTest::newRow("doubled slash out") << u"out//canary.txt"_s << outside << false;
        QTest::newRow("empty") << QString() << itself << true;
        QTest::newRow("slashes") << u"//"_s << itself << true;
        QTest::newRow("slash") << u"/"_s << itself << true;
    }
    // The row's path is sent to every route that takes a place and a path: as the entry itself, as
    // mkdir's parent, as the move and copy target, and as a pull item. It is also sent inside item
    // lists, alone and after a good item.
    void hostilePaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, end);
        QFETCH(bool, isRoot);
        if (path == u"@canary"_s)
            path = base(QStringLiteral("outside/canary.txt"));
        const auto a = u"docs/a.txt"_s;
        const auto ok = u"ok"_s;
        // For the place itself, move and copy refuse in their own words.
        const auto moveEnd = isRoot ? u"400 Shared folders themselves can't be moved"_s : end;

        // Listing the place itself is fine, since an empty path lists its top.
        QCOMPARE(endOf(settle(phone().fsList(_share, path))), isRoot ? ok : end);
        QCOMPARE(endOf(settle(phone().fsRaw(_share, path))), end);
        QCOMPARE(endOf(settle(phone().fsThumb(_share, path))), end);
        QCOMPARE(endOf(settle(phone().fsRename(_share, path, u"renamed"_s))), end);
        // Skipped for root rows: there an empty parent or target names the top, which mkdir, move
        // and copy accept, as newFolders does when it makes New.
        if (!isRoot) {
            QCOMPARE(endOf(settle(phone().fsMkdir(_share, path, u"made"_s))), end);
            QCOMPARE(endOf(settle(phone().fsMove(FakePhone::fsItems({{_share, a}}), _share, path))), end);
            QCOMPARE(endOf(settle(phone().fsCopy(FakePhone::fsItems({{_share, a}}), _share, path))), end);
            QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{_share, path}})))), end);
            QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{_share, a}, {_share, path}})))), end);
        }
        // In item lists: alone, and after an item that is fine.
        QCOMPARE(endOf(settle(phone().fsMove(FakePhone::fsItems({{_share, path}}), _other))), moveEnd);
        QCOMPARE(endOf(settle(phone().fsCopy(FakePhone::fsItems({{_share, path}}), _share, u"Zeta"_s))), moveEnd);
        QCOMPARE(endOf(settle(phone().fsDelete(FakePhone::fsItems({{_share, path}})))), end);
        QCOMPARE(endOf(settle(phone().fsDelete(FakePhone::fsItems({{_share, a}, {_share, path}})))), end);
        QVERIFY2(QFile::exists(base(QStringLiteral("share/docs/a.txt"))), "one bad item deletes nothing");
        // Unlike delete, a move carries the items before the bad one, so docs/b.txt reaches other.
        QCOMPARE(endOf(settle(phone().fsMove(FakePhone::fsItems({{_share, u"docs/b.txt"_s}, {_share, path}}), _other))), moveEnd);
        QVERIFY2(QFile::exists(base(QStringLiteral("other/b.txt"))), "items before the bad one are carried");
        // The share's top still has its fourteen entries, hidden ones and links included, so
        // nothing was added or removed there.
        QCOMPARE(QDir(base(QStringLiteral("share"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System).size(), 14);
    }

    void hostilePlaces_data()
    {
        // The rows are an empty id, .., a folder's full path, and DORVO, the built-in id in
        // capitals. None names a place, so ids must match exactly.
        QTest::addColumn<QString>("r");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot dot") << u".."_s;
        QTest::newRow("a folder") << base(QStringLiteral("outside"));
        QTest::newRow("another case") << u"DORVO"_s;
    }
    void hostilePlaces()
    {
        QFETCH(QString, r);
        const auto end = u"404 That folder is no longer shared"_s;
        QCOMPARE(endOf(settle(phone().fsList(r, u"canary.txt"_s))), end);
        QCOMPARE(endOf(settle(phone().fsRaw(r, u"canary.txt"_s))), end);
        QCOMPARE(endOf(settle(phone().fsThumb(r, u"canary.txt"_s))), end);
        QCOMPARE(endOf(settle(phone().fsRename(r, u"canary.txt"_s, u"x"_s))), end);
        QCOMPARE(endOf(settle(phone().fsMkdir(r, {}, u"x"_s))), end);
        QCOMPARE(endOf(settle(phone().fsMove(FakePhone::fsItems({{r, u"canary.txt"_s}}), _share))), end);
        // The copy has a good item, so only the target's place is at fault.
        QCOMPARE(endOf(settle(phone().fsCopy(FakePhone::fsItems({{_share, u"docs/a.txt"_s}}), r))), end);
        QCOMPARE(endOf(settle(phone().fsDelete(FakePhone::fsItems({{r, u"canary.txt"_s}})))), end);
        QCOMPARE(endOf(settle(phone().fsPull(FakePhone::fsItems({{r, u"canary.txt"_s}})))), end);
    }
};

QTEST_MAIN(SharedFoldersTest)
#include "shared_folders_test.moc"
