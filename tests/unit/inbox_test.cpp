#include "core/base/clock.h"
#include "core/transfers/inbox.h"
#include "platform/platform.h"
#include "support/file_tree.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

using namespace dorvo;
using dorvo::testing::awaitTask;
using dorvo::testing::writeFile;
using namespace std::chrono_literals;

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray contentsOf(int i)
{
    return QByteArray("landing ").append(QByteArray::number(i)).append('\n').repeated(4000);
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

class InboxTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _root;
    std::unique_ptr<Inbox> _inbox;

    QString path(const QString& relative) const { return _root->filePath(relative); }

    // A part file holding `bytes`, as an upload would leave it.
    QString partWith(const QString& fileId, const QByteArray& bytes) const
    {
        const auto part = _inbox->part(QStringLiteral("peer"), QStringLiteral("t"), fileId);
        writeFile(part, bytes);
        return part;
    }

private Q_SLOTS:
    void init()
    {
        _root = std::make_unique<QTemporaryDir>();
        _inbox = std::make_unique<Inbox>(path(QStringLiteral("inbox")));
        _inbox->prepare();
    }

    void cleanup() { setClockForTesting({}); }

    void sanitizeName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("safe");
        const auto row = [](const char* tag, const QString& offered, const QString& safe) {
            QTest::newRow(tag) << offered << safe;
        };
        row("plain", QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg"));
        row("folders of both kinds", QStringLiteral("a\\b/c.txt"), QStringLiteral("c.txt"));
        row("leading dots", QStringLiteral("..notes"), QStringLiteral("notes"));
        row("trailing dots and spaces", QStringLiteral("name. . ."), QStringLiteral("name"));
        row("only dots and spaces", QStringLiteral(" . . "), QStringLiteral("file_"));
        row("empty", QString(), QStringLiteral("file_"));
        row("ends in a folder separator", QStringLiteral("docs/"), QStringLiteral("file_"));
        row("white space around", QStringLiteral("  report.pdf  "), QStringLiteral("report.pdf"));
        row("reserved characters", QStringLiteral("a<b>c:d\"e|f?g*h.txt"), QStringLiteral("a_b_c_d_e_f_g_h.txt"));
        row("control characters", QStringLiteral("x\ty") + QChar(0x01) + QStringLiteral("z") + QChar(0x1f),
            QStringLiteral("x_y_z_"));
        row("device name", QStringLiteral("aux"), QStringLiteral("file_aux"));
        row("device name with extension", QStringLiteral("con.txt"), QStringLiteral("file_con.txt"));
        row("device name in other case", QStringLiteral("Lpt1.Log"), QStringLiteral("file_Lpt1.Log"));
        row("numbered port", QStringLiteral("COM4"), QStringLiteral("file_COM4"));
        row("numbered printer port", QStringLiteral("LPT9.txt"), QStringLiteral("file_LPT9.txt"));
        row("port with a superscript digit", QStringLiteral("COM\u00b9.txt"), QStringLiteral("file_COM\u00b9.txt"));
        row("printer port with a superscript digit", QStringLiteral("lpt\u00b3"), QStringLiteral("file_lpt\u00b3"));
        row("console input", QStringLiteral("CONIN$"), QStringLiteral("file_CONIN$"));
        row("console output with extension", QStringLiteral("conout$.log"), QStringLiteral("file_conout$.log"));
        row("device name before several extensions", QStringLiteral("nul.tar.gz"), QStringLiteral("file_nul.tar.gz"));
        row("device name padded before its extension", QStringLiteral("aux .txt"), QStringLiteral("file_aux .txt"));
        row("port zero is a name", QStringLiteral("COM0.txt"), QStringLiteral("COM0.txt"));
        row("two-digit port is a name", QStringLiteral("COM10"), QStringLiteral("COM10"));
        row("device name inside a longer word", QStringLiteral("console.txt"), QStringLiteral("console.txt"));
        row("right-to-left override", QStringLiteral("invoice\u202efdp.exe"), QStringLiteral("invoicefdp.exe"));
        row("isolates", QStringLiteral("a\u2066b\u2067c\u2068d\u2069.txt"), QStringLiteral("abcd.txt"));
        row("zero-width space and joiner", QStringLiteral("pay\u200bpa\u200dl.pdf"), QStringLiteral("paypal.pdf"));
        row("byte order mark", QStringLiteral("\ufeffnotes.txt"), QStringLiteral("notes.txt"));
        row("format character beyond the first plane", QStringLiteral("tag\U000E0041.txt"), QStringLiteral("tag.txt"));
        row("nothing but format characters", QStringLiteral("\u202e\u200b"), QStringLiteral("file_"));
        row("half of a surrogate pair", QStringLiteral("a") + QChar(0xd83d) + QStringLiteral("b.txt"), QStringLiteral("a_b.txt"));
        row("letters of other scripts stay", QStringLiteral("\u5199\u771f \u0641\u0627\u06cc\u0644.jpg"),
            QStringLiteral("\u5199\u771f \u0641\u0627\u06cc\u0644.jpg"));
        row("dotted name after its folder", QStringLiteral("x/.profile"), QStringLiteral("profile"));
        row("long name keeps its extension", QString(196, u'a') + QStringLiteral(".jpg"),
            QString(176, u'a') + QStringLiteral(".jpg"));
        row("180 units stay whole", QString(176, u'b') + QStringLiteral(".jpg"), QString(176, u'b') + QStringLiteral(".jpg"));
        row("long name without extension", QString(200, u'c'), QString(180, u'c'));
        row("extension alone too long", QStringLiteral("a.") + QString(200, u'x'), QStringLiteral("a.") + QString(178, u'x'));
        row("cut never ends in a space", QString(179, u'c') + QStringLiteral(" ") + QString(20, u'd'), QString(179, u'c'));
        row("a cut that leaves a device name",
            QStringLiteral("CON.t") + QString(180, u'x') + QStringLiteral(".") + QString(200, u'y'),
            QStringLiteral("file_CON.t") + QString(170, u'x'));
        row("a cut that leaves only dots and spaces",
            QStringLiteral(".") + QStringLiteral(" .").repeated(100) + QString(200, u'z'), QStringLiteral("file_"));
        row("CJK name cut to its bytes", QStringLiteral("\u5199\u771f").repeated(50) + QStringLiteral(".jpg"),
            QStringLiteral("\u5199\u771f").repeated(39) + QStringLiteral(".jpg"));
        row("emoji name cut to its bytes", QStringLiteral("\U0001F600").repeated(70), QStringLiteral("\U0001F600").repeated(60));
        row("240 bytes stay whole", QStringLiteral("\u5199").repeated(78) + QStringLiteral(".txt"),
            QStringLiteral("\u5199").repeated(78) + QStringLiteral(".txt"));
        row("cut never splits a letter from its accent",
            QString(175, u'a') + QStringLiteral("e\u0301") + QString(10, u'b') + QStringLiteral(".png"),
            QString(175, u'a') + QStringLiteral(".png"));
        row("cut never splits a surrogate pair",
            QString(175, u'a') + QStringLiteral("\U0001F600") + QString(10, u'b') + QStringLiteral(".png"),
            QString(175, u'a') + QStringLiteral(".png"));
    }

    void sanitizeName()
    {
        QFETCH(QString, offered);
        QFETCH(QString, safe);
        const auto result = dorvo::sanitizeName(offered);
        QCOMPARE(result, safe);
        QVERIFY(result.size() <= 180);
        QVERIFY(result.toUtf8().size() <= 240); // room for " (n)" within the 255 bytes of a Linux name
        QCOMPARE(dorvo::sanitizeName(result), result); // a safe name stays as it is
    }

    void uniquePath_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        QTest::newRow("free") << none << none << QStringLiteral("photo.jpg") << QStringLiteral("photo.jpg");
        QTest::newRow("taken once") << QStringList{QStringLiteral("photo.jpg")} << none << QStringLiteral("photo.jpg")
                                    << QStringLiteral("photo (1).jpg");
        QTest::newRow("taken twice") << QStringList{QStringLiteral("photo.jpg"), QStringLiteral("photo (1).jpg")} << none
                                     << QStringLiteral("photo.jpg") << QStringLiteral("photo (2).jpg");
        QTest::newRow("a folder counts") << none << QStringList{QStringLiteral("photo.jpg")} << QStringLiteral("photo.jpg")
                                         << QStringLiteral("photo (1).jpg");
        QTest::newRow("only a numbered one taken") << QStringList{QStringLiteral("photo (1).jpg")} << none
                                                   << QStringLiteral("photo.jpg") << QStringLiteral("photo.jpg");
        QTest::newRow("last extension only") << QStringList{QStringLiteral("archive.tar.gz")} << none
                                             << QStringLiteral("archive.tar.gz") << QStringLiteral("archive.tar (1).gz");
        QTest::newRow("no extension") << QStringList{QStringLiteral("README")} << none << QStringLiteral("README")
                                      << QStringLiteral("README (1)");
    }

    void uniquePath()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const auto folder = path(QStringLiteral("into"));
        QDir().mkpath(folder);
        for (const auto& file : files)
            QVERIFY(writeFile(QDir(folder).filePath(file), "x"));
        for (const auto& sub : folders)
            QVERIFY(QDir(folder).mkdir(sub));
        QCOMPARE(Inbox::_uniquePath(folder, name), QDir(folder).filePath(expected));
    }

    void uniquePathCountsDanglingLinks()
    {
        QVERIFY(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("a.txt"))));
        QCOMPARE(Inbox::_uniquePath(_root->path(), QStringLiteral("a.txt")), path(QStringLiteral("a (1).txt")));
    }

    void uniquePathFailsWhenTheTestFails()
    {
        try {
            Inbox::_uniquePath(_root->path(), QString(300, u'x')); // longer than any file name may be
            QFAIL("no error");
        } catch (const std::runtime_error& error) {
            QVERIFY2(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Exists failed")), error.what());
        }
    }

    void partFileNames()
    {
        QCOMPARE(_inbox->partsDir(), path(QStringLiteral("inbox/.dorvo-parts")));
        const auto named = _inbox->part(QStringLiteral("p"), QStringLiteral("Ab-1_x"), QStringLiteral("../f 2.é"));
        QVERIFY2(QRegularExpression(QStringLiteral("/\\.dorvo-parts/Ab-1_x-___f_2__-[0-9a-f]{16}\\.part$"))
                     .match(named).hasMatch(),
                 qPrintable(named));
        const auto part = partWith(QStringLiteral("f"), "x");
        _inbox->discard(QStringLiteral("peer"), QStringLiteral("t"), QStringLiteral("f"));
        QVERIFY(!QFile::exists(part));
        _inbox->discard(QStringLiteral("peer"), QStringLiteral("t"), QStringLiteral("f")); // nothing there: no error
    }

    // Different peers, and ids that read alike once made safe for a file name, never share a
    // part file.
    void partFilesAreApartPerPeerAndId()
    {
        const QStringList parts{
            _inbox->part(QStringLiteral("phone-1"), QStringLiteral("t"), QStringLiteral("0")),
            _inbox->part(QStringLiteral("phone-2"), QStringLiteral("t"), QStringLiteral("0")),
            _inbox->part(QStringLiteral("phone-1"), QStringLiteral("t/"), QStringLiteral("0")),
            _inbox->part(QStringLiteral("phone-1"), QStringLiteral("t_"), QStringLiteral("0")),
            _inbox->part(QStringLiteral("phone-1"), QStringLiteral("t-0"), QString()),
        };
        QCOMPARE(QSet<QString>(parts.begin(), parts.end()).size(), parts.size());
        QCOMPARE(_inbox->part(QStringLiteral("phone-1"), QStringLiteral("t"), QStringLiteral("0")), parts.first());
    }

    // Ids are chosen by the phone and may be long: their part files can still be made, and ids
    // that share a long start still get their own.
    void partFilesOfLongIds()
    {
        const auto longId = QString(300, u'x');
        const QStringList parts{
            _inbox->part(QStringLiteral("p"), longId, QStringLiteral("0")),
            _inbox->part(QStringLiteral("p"), longId + u'y', QStringLiteral("0")),
            _inbox->part(QStringLiteral("p"), QStringLiteral("t"), longId),
            _inbox->part(QStringLiteral("p"), longId, longId),
        };
        QCOMPARE(QSet<QString>(parts.begin(), parts.end()).size(), parts.size());
        for (const auto& part : parts) {
            writeFile(part, "x");
            QVERIFY2(QFile::exists(part), qPrintable(part));
        }
        QCOMPARE(namesIn(_inbox->partsDir()).size(), parts.size());
    }

    // Part files named the way of earlier versions belong to no peer: they go at the next start.
    void prepareRemovesPartFilesOfEarlierVersions()
    {
        const auto current = partWith(QStringLiteral("0"), "kept");
        const auto earlier = QDir(_inbox->partsDir()).filePath(QStringLiteral("t-0.part"));
        writeFile(earlier, "gone");
        _inbox->prepare();
        QVERIFY(QFile::exists(current));
        QVERIFY(!QFile::exists(earlier));
    }

    void prepareRemovesOldPartFiles_data()
    {
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("kept");
        QTest::newRow("written yesterday") << 24 << true;
        QTest::newRow("just under 3 days") << 71 << true;
        QTest::newRow("just over 3 days") << 73 << false;
        QTest::newRow("written 4 days ago") << 96 << false;
    }

    void prepareRemovesOldPartFiles()
    {
        QFETCH(int, ageHours);
        QFETCH(bool, kept);
        // Times relative to a fixed "now", so the test does not depend on how long it runs.
        const auto fixedNow = now();
        setClockForTesting([fixedNow] { return fixedNow; });
        const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(fixedNow.time_since_epoch()).count();

        const auto part = partWith(QStringLiteral("old"), "bytes");
        QDir(_inbox->partsDir()).mkdir(QStringLiteral("a folder"));
        {
            QFile file(part);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(nowMs - qint64(ageHours) * 3600 * 1000),
                                     QFileDevice::FileModificationTime));
        }
        _inbox->prepare();
        QCOMPARE(QFile::exists(part), kept);
        QVERIFY(QFileInfo(QDir(_inbox->partsDir()).filePath(QStringLiteral("a folder"))).isDir());
    }

    void prepareCreatesTheFolders()
    {
        const Inbox inbox(path(QStringLiteral("new/deeper/inbox")));
        inbox.prepare();
        QVERIFY(QFileInfo(path(QStringLiteral("new/deeper/inbox/.dorvo-parts"))).isDir());
    }

    void prepareFailsWhenThePartsFolderCannotBeMade()
    {
        QVERIFY(writeFile(path(QStringLiteral("blocked/.dorvo-parts")), "a file, not a folder"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, Inbox(path(QStringLiteral("blocked"))).prepare());
    }

    void hashOf()
    {
        QVERIFY(writeFile(path(QStringLiteral("abc")), "abc"));
        QVERIFY(writeFile(path(QStringLiteral("empty")), {}));
        QCOMPARE(awaitTask(Inbox::hashOf(path(QStringLiteral("abc")))),
                 QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QCOMPARE(awaitTask(Inbox::hashOf(path(QStringLiteral("empty")))),
                 QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(Inbox::hashOf(path(QStringLiteral("missing")))));
    }

    // The growing digest stands for the file only when it saw every byte of it; in every other
    // case the file itself is read.
    void digestOfAPartFile_data()
    {
        QTest::addColumn<qint64>("resumedAt");
        QTest::addColumn<QByteArray>("fed");
        QTest::addColumn<QByteArray>("expectedOf");

        QTest::newRow("fed whole") << qint64(-1) << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("fed in part") << qint64(-1) << QByteArray("ab") << QByteArray("xyz");
        QTest::newRow("resumed where it stopped") << qint64(2) << QByteArray("ab") << QByteArray("abc");
        QTest::newRow("resumed elsewhere") << qint64(1) << QByteArray("ab") << QByteArray("xyz");
    }

    void digestOfAPartFile()
    {
        QFETCH(qint64, resumedAt);
        QFETCH(QByteArray, fed);
        QFETCH(QByteArray, expectedOf);
        // The file on disk differs from what was fed, to tell which one was digested.
        const auto part = partWith(QStringLiteral("0"), "xyz");
        auto digest = _inbox->growingDigest(part, 0);
        QVERIFY(digest);
        digest->add(fed);
        if (resumedAt >= 0) {
            digest = _inbox->growingDigest(part, resumedAt);
            QCOMPARE(digest != nullptr, resumedAt == fed.size());
            if (digest)
                digest->add(QByteArray("abc").mid(resumedAt));
        }
        QCOMPARE(awaitTask(_inbox->digestOf(part, 3)), sha256Hex(expectedOf));
        // Used once: a second confirm reads the file.
        QCOMPARE(awaitTask(_inbox->digestOf(part, 3)), sha256Hex("xyz"));
    }

    void discardDropsTheGrowingDigest()
    {
        const auto part = partWith(QStringLiteral("0"), "xyz");
        _inbox->growingDigest(part, 0)->add("abc");
        _inbox->discard(QStringLiteral("peer"), QStringLiteral("t"), QStringLiteral("0"));
        QVERIFY(!QFile::exists(part));
        QVERIFY(!_inbox->growingDigest(part, 3));
    }

    void landingTheSameNameThreeTimes()
    {
        QStringList landed;
        for (int i = 0; i < 3; ++i)
            landed << awaitTask(_inbox->finalize(partWith(QString::number(i), contentsOf(i)),
                                                      QStringLiteral("..\\phone/photo.jpg"), std::nullopt));
        QCOMPARE(landed, (QStringList{path(QStringLiteral("inbox/photo.jpg")), path(QStringLiteral("inbox/photo (1).jpg")),
                                      path(QStringLiteral("inbox/photo (2).jpg"))}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(readFile(landed[i]), contentsOf(i));
        QVERIFY(namesIn(_inbox->partsDir()).isEmpty());
    }

    void landingInADestinationFolder()
    {
        const auto destination = path(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(destination));
        QVERIFY(writeFile(QDir(destination).filePath(QStringLiteral("notes.txt")), "older"));
        const auto landed =
            awaitTask(_inbox->finalize(partWith(QStringLiteral("a"), "new"), QStringLiteral("notes.txt"), destination));
        QCOMPARE(landed, QDir(destination).filePath(QStringLiteral("notes (1).txt")));
        QCOMPARE(readFile(landed), QByteArray("new"));
        QCOMPARE(readFile(QDir(destination).filePath(QStringLiteral("notes.txt"))), QByteArray("older"));
    }

    void destinationGoneLandsInTheInbox()
    {
        const auto landed = awaitTask(
            _inbox->finalize(partWith(QStringLiteral("a"), "x"), QStringLiteral("a.txt"), path(QStringLiteral("deleted"))));
        QCOMPARE(landed, path(QStringLiteral("inbox/a.txt")));
    }

    void missingPartFileFailsAndLandsNothing()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 awaitTask(_inbox->finalize(_inbox->part(QStringLiteral("peer"), QStringLiteral("t"), QStringLiteral("none")),
                                                                 QStringLiteral("a.txt"), std::nullopt)));
        QCOMPARE(namesIn(_inbox->dir()), QStringList{QStringLiteral(".dorvo-parts")});
    }

    void moveNeverReplaces()
    {
        const auto from = path(QStringLiteral("from"));
        QVERIFY(writeFile(from, "new"));
        QVERIFY(writeFile(path(QStringLiteral("file")), "old"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("folder"))));
        for (const auto& target : {QStringLiteral("file"), QStringLiteral("folder")})
            QCOMPARE(platform::moveWithoutReplacing(from.toStdString(), path(target).toStdString()),
                     platform::MoveOutcome::targetExists);
        QCOMPARE(readFile(path(QStringLiteral("file"))), QByteArray("old"));
        QCOMPARE(readFile(from), QByteArray("new"));
    }

    void concurrentLandingsOfOneName()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(8);
        constexpr int count = 100;
        std::vector<QCoro::Task<QString>> landings;
        for (int i = 0; i < count; ++i)
            landings.push_back(
                _inbox->finalize(partWith(QString::number(i), contentsOf(i)), QStringLiteral("photo.jpg"), std::nullopt));
        QSet<QString> paths;
        for (int i = 0; i < count; ++i) {
            const auto landed = awaitTask(std::move(landings[size_t(i)]));
            QCOMPARE(readFile(landed), contentsOf(i));
            paths << landed;
        }
        QCOMPARE(paths.size(), count);
        QCOMPARE(namesIn(_inbox->dir()).size(), count + 1); // and the parts folder
        QVERIFY(QFile::exists(path(QStringLiteral("inbox/photo (99).jpg"))));
        QVERIFY(namesIn(_inbox->partsDir()).isEmpty());
    }

    void concurrentLandingsOnAnotherVolume()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/dorvo-inbox-test-XXXXXX"));
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(_root->path()).device())
            QSKIP("no second volume to land on");
        QVERIFY(writeFile(other.filePath(QStringLiteral("photo.jpg")), "already here"));
        constexpr int count = 20;
        std::vector<QCoro::Task<QString>> landings;
        for (int i = 0; i < count; ++i)
            landings.push_back(
                _inbox->finalize(partWith(QString::number(i), contentsOf(i)), QStringLiteral("photo.jpg"), other.path()));
        QSet<QString> paths;
        for (int i = 0; i < count; ++i) {
            const auto landed = awaitTask(std::move(landings[size_t(i)]));
            QVERIFY(landed.startsWith(other.path()));
            QCOMPARE(readFile(landed), contentsOf(i));
            paths << landed;
        }
        QCOMPARE(paths.size(), count);
        QCOMPARE(readFile(other.filePath(QStringLiteral("photo.jpg"))), QByteArray("already here"));
        QVERIFY(namesIn(_inbox->partsDir()).isEmpty());
    }

    // On another volume a file is copied under a hidden name and moved into place whole; the
    // path is noted before the move. A landing cut short anywhere is taken up by the next one
    // without a partial file or a second copy under a real name.
    void landingByCopyIsCrashSafe_data()
    {
        QTest::addColumn<QString>("cutShort");
        QTest::newRow("not cut short") << QString();
        QTest::newRow("during the copy") << QStringLiteral("copy");
        QTest::newRow("after the move, before the part file went") << QStringLiteral("moved");
    }

    void landingByCopyIsCrashSafe()
    {
        QFETCH(QString, cutShort);
        QTemporaryDir other(QStringLiteral("/dev/shm/dorvo-inbox-test-XXXXXX"));
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(_root->path()).device())
            QSKIP("no second volume to land on");
        const auto bytes = contentsOf(7);
        const auto part = partWith(QStringLiteral("f"), bytes);
        const auto target = other.filePath(QStringLiteral("photo.jpg"));
        std::optional<QString> landedBefore;
        if (cutShort == u"copy") {
            writeFile(Inbox::landingCopyOf(part, other.path()), bytes.left(100));
            landedBefore = target; // noted by a landing whose copy was moved to no name
        } else if (cutShort == u"moved") {
            writeFile(target, bytes);
            landedBefore = target;
        }
        QStringList noted;
        const auto landed = _inbox->_land(part, QStringLiteral("photo.jpg"), other.path(), landedBefore,
                                          [&noted](const QString& path) { noted << path; });
        QCOMPARE(landed, target);
        QCOMPARE(readFile(target), bytes);
        QCOMPARE(namesIn(other.path()), QStringList{QStringLiteral("photo.jpg")}); // no copy left, no second file
        QVERIFY(!QFile::exists(part));
        QCOMPARE(noted, cutShort == u"moved" ? QStringList() : QStringList{target});
    }

    // The file under the noted path is not this landing's when its size differs, or when the
    // hidden copy is still there (the move never happened): then it lands anew beside it.
    void aNotedPathHoldingAnotherFileIsLeftAlone()
    {
        QTemporaryDir other(QStringLiteral("/dev/shm/dorvo-inbox-test-XXXXXX"));
        if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(_root->path()).device())
            QSKIP("no second volume to land on");
        const auto target = other.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writeFile(target, "someone else's"));
        const auto landed = _inbox->_land(partWith(QStringLiteral("f"), contentsOf(1)), QStringLiteral("photo.jpg"),
                                          other.path(), target);
        QCOMPARE(landed, other.filePath(QStringLiteral("photo (1).jpg")));
        QCOMPARE(readFile(target), QByteArray("someone else's"));
        QCOMPARE(readFile(landed), contentsOf(1));
    }
};

QTEST_GUILESS_MAIN(InboxTest)
#include "inbox_test.moc"
