/*
 * Tests how sourcesFromPaths and gatherSources turn dropped paths into a flat list of SendSource
 * entries, each with a base name, a size and an open() that yields a stream. initTestCase builds
 * one temporary tree shared by all tests, with hidden entries, a fifo, an empty folder and
 * symlinks inside and beside the dropped folder. The tests check which entries appear, their order
 * and bytes, how gathering behaves on a one-thread pool when stopped, and what open() does once a
 * file has vanished.
 */
#include "core/base/dorvo_exception.h"
#include "core/transfers/send_sources.h"
#include "support/file_tree.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// Opens the source anew on each call, so two calls on one source show whether open() restarts from
// the first byte.
QByteArray readAll(const SendSource& source)
{
    const auto stream = source.open();
    return stream->readAll();
}

// Keeps the sources' order and duplicates, so a test can compare the order directly or sort first.
QStringList namesOf(const std::vector<SendSource>& sources)
{
    QStringList names;
    for (const auto& source : sources)
        names << source.name;
    return names;
}
} // namespace

// A temporary tree:
//   drop/a.txt, drop/.hidden, drop/sub/b.txt, drop/sub/deeper/c.txt, drop/other/b.txt,
//   drop/.secret/d.txt, drop/fifo, drop/to-outside -> outside, drop/to-o.txt -> outside/o.txt,
//   outside/o.txt, single.bin, link-to-outside -> outside
class SendSourcesTest : public QObject {
    Q_OBJECT

    QTemporaryDir _root;

    QString path(const QString& relative) const { return _root.filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_root.isValid());
        // Each file has distinct contents, so a test can tell the two b.txt files apart by their
        // bytes.
        const std::pair<const char*, QByteArray> files[] = {
            {"drop/a.txt", "a"},         {"drop/.hidden", "hidden"},       {"drop/sub/b.txt", "b in sub"},
            {"drop/sub/deeper/c.txt", "c"}, {"drop/other/b.txt", "b in other"}, {"drop/.secret/d.txt", "d"},
            {"outside/o.txt", "o"},      {"single.bin", "single"},
        };
        for (const auto& [name, bytes] : files)
            QVERIFY(writeFile(path(QString::fromLatin1(name)), bytes));
        QVERIFY(QDir().mkpath(path(QStringLiteral("drop/empty"))));
        // A fifo is neither a regular file nor a folder, so it checks that only regular files
        // become sources. mkfifo returns 0 on success.
        QCOMPARE(mkfifo(QFile::encodeName(path(QStringLiteral("drop/fifo"))).constData(), 0600), 0);
        // QFile::link takes the target first and the link name second. to-outside and to-o.txt are
        // links inside drop that point out of it, while link-to-outside sits beside drop.
        QVERIFY(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("drop/to-outside"))));
        QVERIFY(QFile::link(path(QStringLiteral("outside/o.txt")), path(QStringLiteral("drop/to-o.txt"))));
        QVERIFY(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("link-to-outside"))));
    }

    void folderIsFlattenedWithoutFollowingLinksInside()
    {
        const auto sources = sourcesFromPaths({path(QStringLiteral("drop"))});
        auto names = namesOf(sources);
        names.sort();
        // The six names show the rule. Hidden files and files in hidden folders count. Nested
        // files lose their folders, so both b.txt appear. The fifo, the empty folder and both
        // inner links give nothing.
        QCOMPARE(names, (QStringList{QStringLiteral(".hidden"), QStringLiteral("a.txt"), QStringLiteral("b.txt"),
                                     QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt")}));

        QSet<QByteArray> contents;
        for (const auto& source : sources) {
            const auto bytes = readAll(source);
            // size must equal the number of bytes actually read.
            QCOMPARE(source.size, qint64(bytes.size()));
            contents << bytes;
        }
        // Both b.txt contents being present proves the duplicate names are two files, not one file
        // read twice.
        QVERIFY(contents.contains("b in sub"));
        QVERIFY(contents.contains("b in other"));
    }

    void pathsInOrder_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("file") << QStringList{QStringLiteral("single.bin")} << QStringList{QStringLiteral("single.bin")};
        QTest::newRow("missing paths skipped")
            << QStringList{QStringLiteral("gone"), QStringLiteral("single.bin"), QStringLiteral("drop/gone.txt")}
            << QStringList{QStringLiteral("single.bin")};
        // A link named directly is followed into its folder, unlike links met while walking. A
        // link to a file keeps the link's own name.
        QTest::newRow("link to a folder given directly is followed")
            << QStringList{QStringLiteral("link-to-outside")} << QStringList{QStringLiteral("o.txt")};
        QTest::newRow("link to a file given directly")
            << QStringList{QStringLiteral("drop/to-o.txt")} << QStringList{QStringLiteral("to-o.txt")};
        // Sources follow the given paths' order, and a folder's files take the folder's place.
        QTest::newRow("paths keep their order")
            << QStringList{QStringLiteral("single.bin"), QStringLiteral("drop/sub/deeper"), QStringLiteral("drop/a.txt")}
            << QStringList{QStringLiteral("single.bin"), QStringLiteral("c.txt"), QStringLiteral("a.txt")};
        QTest::newRow("empty folder") << QStringList{QStringLiteral("drop/empty")} << QStringList{};
        QTest::newRow("no regular file") << QStringList{QStringLiteral("drop/fifo")} << QStringList{};
    }

    void pathsInOrder()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, names);
        for (auto& p : paths)
            p = path(p);
        QCOMPARE(namesOf(sourcesFromPaths(paths)), names);
    }

    void eachOpenReadsFromTheStart()
    {
        const auto sources = sourcesFromPaths({path(QStringLiteral("single.bin"))});
        QCOMPARE(sources.size(), size_t(1));
        QCOMPARE(readAll(sources[0]), QByteArray("single"));
        QCOMPARE(readAll(sources[0]), QByteArray("single"));
        // 6 is the length of "single".
        QCOMPARE(sources[0].size, qint64(6));
    }

    // Dropped folders are walked on a worker, never on the caller's loop: while the pool's only
    // worker is busy the walk waits, and a gathering stopped meanwhile gives nothing. A walk
    // that runs counts what it finds.
    void gatheringRunsOnAWorkerAndStops()
    {
        QThreadPool pool;
        // One worker thread, which the task below holds on the semaphore until release, so the
        // gathering queued next cannot start.
        pool.setMaxThreadCount(1);
        QSemaphore busy;
        pool.start([&busy] { busy.acquire(); });
        auto stopping = std::make_shared<Gathering>();
        auto stopped = gatherSources(pool, {path(QStringLiteral("drop"))}, stopping);
        // Not ready yet proves gatherSources did not walk the folder on the calling thread.
        QVERIFY(!stopped.isReady());
        // The stop flag is set while the walk is still queued, so when the walk finally runs it
        // must return nothing and count nothing.
        stopping->stopped = true;
        busy.release();
        QVERIFY(QCoro::waitFor(std::move(stopped)).empty());
        QCOMPARE(stopping->found.load(), 0);

        auto counting = std::make_shared<Gathering>();
        auto counted = gatherSources(pool, {path(QStringLiteral("drop")), path(QStringLiteral("single.bin"))}, counting);
        // Seven is the six files found in drop plus single.bin, and found counts the same seven.
        QCOMPARE(QCoro::waitFor(std::move(counted)).size(), size_t(7));
        QCOMPARE(counting->found.load(), 7);
    }

    void openingAVanishedFileFails()
    {
        const auto file = path(QStringLiteral("vanishing.txt"));
        QVERIFY(writeFile(file, "soon gone"));
        // The source is built while the file exists. Removing the file before open() shows that
        // open() reports the loss by throwing DorvoException.
        const auto sources = sourcesFromPaths({file});
        QVERIFY(QFile::remove(file));
        QVERIFY_THROWS_EXCEPTION(DorvoException, sources.at(0).open());
    }
};

QTEST_GUILESS_MAIN(SendSourcesTest)
#include "send_sources_test.moc"
