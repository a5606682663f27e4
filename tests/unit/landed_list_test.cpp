/*
 * Drives the Dorvo controller against temporary data folders to check its landed list and inbox.
 * On start, the controller prepares the inbox and removes old partial files. _addLanded keeps the
 * newest 200 entries, newest first, and saves them to landed.json after a short delay, or on
 * destruction if that save is still pending. Other tests cover how damaged or oversized files load
 * and how clearLanded empties both list and file. The identity.json made once in initTestCase is
 * copied by init into each fresh data folder, so every test starts with the same identity and
 * otherwise empty data.
 */
#include "core/controller/dorvo.h"
#include "core/base/iso_time.h"
#include "support/file_tree.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
// Returns a null Json when the file cannot be opened, and its size() is 0, so polling on the size
// just waits until the controller has written the file.
Json readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString());
}

// Odd i make an outgoing entry with no path, and even i an incoming one in /inbox. Times are 14:00
// UTC on 2024-05-01 plus i × 1001 microseconds, e.g. 3003 µs for i = 3, so they are not whole
// milliseconds and exercise six-digit fractions.
std::shared_ptr<LandedFile> landedFile(int i)
{
    auto file = std::make_shared<LandedFile>();
    file->name = QStringLiteral("file %1.txt").arg(i);
    file->size = i;
    file->from = QStringLiteral("Pixel");
    file->out = i % 2 == 1;
    if (!file->out)
        file->path = QStringLiteral("/inbox/file %1.txt").arg(i);
    file->at = Time(std::chrono::sys_days(std::chrono::year(2024) / 5 / 1)) + 14h + Micros(i * 1001);
    return file;
}
} // namespace

// The controller's landed list and inbox, each test with its own data and inbox folders.
class LandedListTest : public QObject {
    Q_OBJECT

    QTemporaryDir _seed;
    // Recreated by init for each test, while _seed holds the identity for the whole run.
    std::unique_ptr<QTemporaryDir> _data;

    QString landedJson() const { return _data->filePath(QStringLiteral("landed.json")); }
    QString inboxDir() const { return _data->filePath(QStringLiteral("inbox")); }

    // Starts a controller on the current data folder and blocks until its asynchronous start
    // finishes; keepAwake is a no-op here.
    std::unique_ptr<Dorvo> started() const
    {
        Dorvo::Config config;
        config.dataDir = _data->path();
        config.inboxDir = inboxDir();
        config.keepAwake = [](bool) {};
        auto dorvo = std::make_unique<Dorvo>(std::move(config));
        QCoro::waitFor(dorvo->start());
        return dorvo;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One identity for every test: minting keys is slow.
        _data = std::make_unique<QTemporaryDir>();
        // The controller is dropped at once; only the identity.json it leaves in the data folder
        // is wanted, and it is copied into _seed.
        QVERIFY(started()->ready);
        QVERIFY(QFile::copy(_data->filePath(QStringLiteral("identity.json")), _seed.filePath(QStringLiteral("identity.json"))));
    }

    void init()
    {
        _data = std::make_unique<QTemporaryDir>();
        QVERIFY(QFile::copy(_seed.filePath(QStringLiteral("identity.json")), _data->filePath(QStringLiteral("identity.json"))));
    }

    void startPreparesTheInbox()
    {
        // A partial file dated four days back: start must remove it, yet keep the parts folder.
        QVERIFY(writeFile(inboxDir() + QStringLiteral("/.dorvo-parts/old.part"), "x"));
        {
            QFile old(inboxDir() + QStringLiteral("/.dorvo-parts/old.part"));
            QVERIFY(old.open(QIODevice::ReadWrite));
            // The time is set after writing, because a file just written would count as new.
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-4), QFileDevice::FileModificationTime));
        }
        const auto dorvo = started();
        QVERIFY(dorvo->ready);
        QVERIFY(dorvo->inbox);
        QCOMPARE(dorvo->inbox->dir(), inboxDir());
        QVERIFY(QFileInfo(inboxDir() + QStringLiteral("/.dorvo-parts")).isDir());
        QVERIFY(!QFile::exists(inboxDir() + QStringLiteral("/.dorvo-parts/old.part")));
        // The config names no shared roots, and none are set up.
        QVERIFY(dorvo->sharedRoots == nullptr);
    }

    void addingKeepsTheNewest200()
    {
        const auto dorvo = started();
        for (int i = 0; i < 199; ++i)
            dorvo->_addLanded({landedFile(i)});
        QCOMPARE(dorvo->landed().size(), size_t(199));
        // The batch of two in front makes 201 entries; the oldest, file 0, is trimmed to keep 200.
        dorvo->_addLanded({landedFile(1000), landedFile(1001)}); // a batch keeps its order
        QCOMPARE(dorvo->landed().size(), size_t(200));
        QCOMPARE(dorvo->landed()[0]->name, QStringLiteral("file 1000.txt"));
        QCOMPARE(dorvo->landed()[1]->name, QStringLiteral("file 1001.txt"));
        QCOMPARE(dorvo->landed()[2]->name, QStringLiteral("file 198.txt"));
        QCOMPARE(dorvo->landed().back()->name, QStringLiteral("file 1.txt")); // file 0 dropped

        // The save happens later, so the file is polled until it holds all 200 rows.
        QTRY_COMPARE(readJson(landedJson()).size(), size_t(200));
        const auto saved = readJson(landedJson());
        QCOMPARE(QString::fromStdString(saved.front().at("name")), QStringLiteral("file 1000.txt"));
        QCOMPARE(QString::fromStdString(saved.back().at("name")), QStringLiteral("file 1.txt"));
    }

    // Many small files land in quick succession: their rows are saved together, once, shortly
    // after; a save still pending when the controller goes away is made then.
    void landingsCloseTogetherShareOneSave()
    {
        {
            const auto dorvo = started();
            for (int i = 0; i < 50; ++i)
                dorvo->_addLanded({landedFile(i)});
            // There is no file straight after 50 adds, because the save waits.
            QVERIFY(!QFile::exists(landedJson()));
            QTRY_COMPARE(readJson(landedJson()).size(), size_t(50));
            // This row is added and then, on leaving the block, the controller is destroyed; the
            // file must still end up holding all 51 rows.
            dorvo->_addLanded({landedFile(50)});
        }
        QCOMPARE(readJson(landedJson()).size(), size_t(51));
    }

    void landedJsonRoundTrip()
    {
        std::vector<std::shared_ptr<LandedFile>> added;
        {
            const auto dorvo = started();
            for (int i = 0; i < 4; ++i)
                dorvo->_addLanded({landedFile(i)});
            added = dorvo->landed();
        }
        const auto saved = readJson(landedJson());
        // The newest row, file 3, is odd, so it is outgoing with a null path. The dump comparison
        // fixes the key order as name, path, size, from, out, at, and the time is in toIsoLocal
        // form.
        const Json expected{{"name", "file 3.txt"}, {"path", nullptr}, {"size", 3},
                            {"from", "Pixel"},     {"out", true},     {"at", toIsoLocal(added[0]->at).toStdString()}};
        QCOMPARE(QString::fromStdString(saved[0].dump()), QString::fromStdString(expected.dump()));

        // A second controller on the same folder reads the file back, and the times must match to
        // the microsecond.
        const auto dorvo = started();
        QCOMPARE(dorvo->landed().size(), added.size());
        for (size_t i = 0; i < added.size(); ++i) {
            QCOMPARE(dorvo->landed()[i]->name, added[i]->name);
            QVERIFY(dorvo->landed()[i]->path == added[i]->path);
            QCOMPARE(dorvo->landed()[i]->size, added[i]->size);
            QCOMPARE(dorvo->landed()[i]->from, added[i]->from);
            QCOMPARE(dorvo->landed()[i]->out, added[i]->out);
            QVERIFY(dorvo->landed()[i]->at == added[i]->at);
        }
    }

    void damagedLandedJson_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("loaded");
        const QByteArray good = R"({"name":"a","path":"/x/a","size":1,"from":"P","out":false,"at":"2024-05-01T14:03:22.512338"})";
        const QByteArray sent = R"({"name":"b","path":null,"size":2,"from":"P"})";
        // Four rows, the third lacking size, load as 2.
        QTest::newRow("third lacks size") << "[" + good + "," + sent + R"(,{"name":"c","from":"P"},)" + good + "]" << 2;
        // A size given as a string counts as mistyped: of the two rows, 1 loads.
        QTest::newRow("mistyped size") << "[" + good + R"(,{"name":"c","size":"1","from":"P"}])" << 1;
        QTest::newRow("not an array") << QByteArray(R"({"name":"a"})") << 0;
        QTest::newRow("malformed") << "[" + good << 0;
        // Rows without out or at, or with a null out and an unreadable time, still load.
        QTest::newRow("lenient time and out") << "[" + sent + R"(,{"name":"c","size":3,"from":"P","out":null,"at":"soon"}])"
                                              << 2;
    }

    void damagedLandedJson()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, loaded);
        QVERIFY(writeFile(landedJson(), contents));
        const auto dorvo = started();
        // Damaged content never keeps the controller from becoming ready.
        QVERIFY(dorvo->ready);
        QCOMPARE(int(dorvo->landed().size()), loaded);
        // None of these rows is outgoing, and a missing or null out reads as false.
        for (const auto& file : dorvo->landed())
            QVERIFY(!file->out);
    }

    void moreThan200StoredLoadsTheNewest200()
    {
        // Rows are written from file 0 onward. Since the file lists newest first, loading keeps
        // the first 200, files 0 to 199.
        auto list = Json::array();
        for (int i = 0; i < 205; ++i)
            list.push_back(landedFile(i)->toJson());
        QVERIFY(writeFile(landedJson(), QByteArray::fromStdString(list.dump())));
        const auto dorvo = started();
        QCOMPARE(dorvo->landed().size(), size_t(200));
        QCOMPARE(dorvo->landed().back()->name, QStringLiteral("file 199.txt"));
    }

    void clearLanded()
    {
        const auto dorvo = started();
        dorvo->_addLanded({landedFile(1), landedFile(2)});
        // The spy is attached only after the adds, so it counts only the change from clearLanded:
        // exactly one.
        QSignalSpy changes(dorvo.get(), &Dorvo::changed);
        dorvo->clearLanded();
        QVERIFY(dorvo->landed().empty());
        QCOMPARE(changes.size(), 1);
        // Compared without polling: clearing writes the empty array at once, not after the save
        // delay.
        QVERIFY(readJson(landedJson()) == Json::array());
    }
};

QTEST_GUILESS_MAIN(LandedListTest)
#include "landed_list_test.moc"
