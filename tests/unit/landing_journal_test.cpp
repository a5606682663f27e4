/*
 * Checks LandingJournal, which keeps a size for each peer, transfer and file id. It appends each
 * record as one JSON line and reads the lines back when it is constructed. Ids that could join
 * into the same text must stay separate entries, both in memory and after a reread. A damaged line
 * must lose only its own entry and leave later appends readable. init removes the journal before
 * each test, in a folder kept for the whole run.
 */
#include "core/transfers/landing_journal.h"
#include "support/file_tree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using dorvo::testing::awaitTask;

namespace {
struct Ids {
    QString peer;
    QString transfer;
    QString file;
};

// Builds a journal line by hand from the key, the current time in milliseconds and the size. The
// keys used here take the form "1:p/1:t/a", which the journal reads as peer p, transfer t and file
// a.
QByteArray lineFor(const QString& key, qint64 size)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
    return QByteArrayLiteral("{\"k\":\"") + key.toUtf8() + QByteArrayLiteral("\",\"at\":") + QByteArray::number(ms)
           + QByteArrayLiteral(",\"size\":") + QByteArray::number(size) + '}';
}

// QVERIFY and QCOMPARE here return only from this helper, though they still mark the test as
// failed.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}
} // namespace

// Lets Ids serve as a QTest data column.
Q_DECLARE_METATYPE(Ids)

class LandingJournalTest : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    QString journalPath() const { return _dir.filePath(QStringLiteral("landing.jsonl")); }

private Q_SLOTS:
    void init() { QFile::remove(journalPath()); }

    // Ids are whatever a phone sends: no choice of them makes one file's entry stand for another's.
    void entriesOfOtherIdsStayApart_data()
    {
        QTest::addColumn<Ids>("recorded");
        QTest::addColumn<Ids>("asked");
        const auto ids = [](const char* peer, const char* transfer, const char* file) {
            return Ids{QString::fromUtf8(peer), QString::fromUtf8(transfer), QString::fromUtf8(file)};
        };
        // Place markers in ids must be kept as plain text, never filled in from the other ids.
        QTest::newRow("place marker in the peer id") << ids("%4", "ab", "f") << ids("ab", "ab", "f");
        QTest::newRow("place marker in the transfer id") << ids("p", "%5", "f") << ids("p", "f", "f");
        QTest::newRow("place markers everywhere") << ids("%1", "%2", "%3") << ids("1", "1", "%3");
        // Joined with slashes alone, both sets of ids would read a/b/c/f, yet the entries must
        // stay apart.
        QTest::newRow("separator moved between ids") << ids("a/b", "c", "f") << ids("a", "b/c", "f");
        QTest::newRow("separator moved into the file id") << ids("p", "t/x", "f") << ids("p", "t", "x/f");
    }

    void entriesOfOtherIdsStayApart()
    {
        QFETCH(Ids, recorded);
        QFETCH(Ids, asked);
        {
            LandingJournal journal(journalPath());
            // Checked in memory first, then through a fresh journal that reads only the file.
            awaitTask(journal.record(recorded.peer, recorded.transfer, recorded.file, 7));
            QVERIFY(journal.contains(recorded.peer, recorded.transfer, recorded.file));
            QVERIFY(!journal.contains(asked.peer, asked.transfer, asked.file));
        }
        const LandingJournal reread(journalPath());
        QCOMPARE(reread.sizeOf(recorded.peer, recorded.transfer, recorded.file), std::optional<qint64>(7));
        QVERIFY(!reread.contains(asked.peer, asked.transfer, asked.file));
    }

    // One damaged line costs that entry only, and the next entry appended is read back whole
    // however the file ended.
    void damagedLinesCostOnlyThemselves_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("garbage line between") << QByteArrayLiteral("#$%!\n") << false;
        QTest::newRow("json of another shape between") << QByteArrayLiteral("[1,2]\n") << false;
        // A line broken off inside a key but ending with its line break: the lines around it must
        // still read.
        QTest::newRow("line cut short between") << QByteArrayLiteral("{\"k\":\"1:x/1:y/z\",\"a\n") << false;
        // Cut off with no line break at the end: the next append must still land on a line of its
        // own.
        QTest::newRow("line cut short at the end") << QByteArrayLiteral("{\"k\":\"1:x/1:y/z\",\"a") << true;
        // A whole entry lacking only its final line break, so the append after it must not run
        // into it.
        QTest::newRow("whole last line without its break") << lineFor(QStringLiteral("1:q/1:q/q"), 3) << true;
    }

    void damagedLinesCostOnlyThemselves()
    {
        QFETCH(QByteArray, damage);
        QFETCH(bool, atTheEnd);
        const auto first = lineFor(QStringLiteral("1:p/1:t/a"), 10) + '\n';
        const auto second = lineFor(QStringLiteral("1:p/1:t/b"), 20) + '\n';
        // The damage goes between the two good lines, or after both of them when atTheEnd is set.
        writeRaw(journalPath(), atTheEnd ? first + second + damage : first + damage + second);
        {
            LandingJournal journal(journalPath());
            QCOMPARE(journal.sizeOf(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("a")), std::optional<qint64>(10));
            QCOMPARE(journal.sizeOf(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("b")), std::optional<qint64>(20));
            // Appended after the damage, then read back below by a fresh journal.
            awaitTask(journal.record(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("c"), 30));
        }
        const LandingJournal reread(journalPath());
        QCOMPARE(reread.sizeOf(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("a")), std::optional<qint64>(10));
        QCOMPARE(reread.sizeOf(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("b")), std::optional<qint64>(20));
        QCOMPARE(reread.sizeOf(QStringLiteral("p"), QStringLiteral("t"), QStringLiteral("c")), std::optional<qint64>(30));
    }
};

QTEST_GUILESS_MAIN(LandingJournalTest)
#include "landing_journal_test.moc"
