/*
 * Table-driven check of entryStaysInside, which takes an archive entry's raw byte name and tells
 * whether it may be unpacked. Each row pairs a name with the expected verdict; entries() passes
 * the bytes on as a string_view with an explicit length, so the empty name and non-ASCII bytes
 * reach the function unchanged.
 */
#include "platform/archive_entries.h"

#include <QTest>

using namespace dorvo::platform;

// Which entries of a downloaded setup archive may be unpacked: the rule is plain C++ shared with
// the Windows half, checked here on every system.
class ArchiveEntriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entries_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("inside");
        QTest::newRow("setup") << QByteArray("Dorvo-Setup-2.0.exe") << true;
        QTest::newRow("beside it") << QByteArray("Dorvo-Setup-2.0/libcrypto-3-x64.dll") << true;
        // Backslashes are taken as separators too, and a relative name using them is accepted.
        QTest::newRow("backslashes") << QByteArray("tools\\x.exe") << true;
        // A single trailing separator is accepted, while an empty component in the middle, as in
        // the "empty component" row, is refused.
        QTest::newRow("folder entry") << QByteArray("tools/") << true;
        QTest::newRow("dotted names") << QByteArray("a.b/c.d.exe") << true;
        // Non-ASCII bytes in a component do not by themselves make a name refused.
        QTest::newRow("non-ASCII") << QByteArray("Stra\xc3\x9f" "e/x.dll") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("parent") << QByteArray("../x.dll") << false;
        QTest::newRow("parent, backslash") << QByteArray("..\\x.dll") << false;
        QTest::newRow("parent in the middle") << QByteArray("a/../../x.dll") << false;
        QTest::newRow("parent, mixed") << QByteArray("a\\..//x.dll") << false;
        // Components of dots alone or ending in a dot or space are refused, so ".../", ".. /" and
        // "./" fail as well as "..".
        QTest::newRow("parent with trailing dots") << QByteArray(".../x.dll") << false;
        QTest::newRow("parent with a space") << QByteArray(".. /x.dll") << false;
        QTest::newRow("only parent") << QByteArray("..") << false;
        QTest::newRow("current folder") << QByteArray("./x.dll") << false;
        QTest::newRow("absolute") << QByteArray("/etc/x") << false;
        QTest::newRow("root of the drive") << QByteArray("\\Windows\\x.dll") << false;
        QTest::newRow("UNC") << QByteArray("\\\\host\\share\\x.dll") << false;
        // In these rows a colon anywhere is refused, which covers drive letters, drive-relative
        // names and alternate streams alike.
        QTest::newRow("drive") << QByteArray("C:\\Windows\\System32\\x.dll") << false;
        QTest::newRow("drive-relative") << QByteArray("C:x.dll") << false;
        QTest::newRow("alternate stream") << QByteArray("setup.exe:Zone.Identifier") << false;
        QTest::newRow("empty component") << QByteArray("a//x.dll") << false;
        QTest::newRow("trailing dot") << QByteArray("setup.exe.") << false;
        QTest::newRow("trailing space") << QByteArray("tools /x.exe") << false;
        // Reserved device names are refused in any case, with an extension, or inside a folder;
        // COM10 is accepted because it is not one of them.
        QTest::newRow("device") << QByteArray("NUL") << false;
        QTest::newRow("device with extension") << QByteArray("a/com1.dll") << false;
        QTest::newRow("device, lower case") << QByteArray("lpt9") << false;
        QTest::newRow("not a device") << QByteArray("COM10.dll") << true;
        // Control characters and characters such as * and | are refused.
        QTest::newRow("control character") << QByteArray("a\nb.dll") << false;
        QTest::newRow("wildcard") << QByteArray("a*.dll") << false;
        QTest::newRow("pipe") << QByteArray("a|b") << false;
    }

    void entries()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, inside);
        // The size is passed explicitly so the view covers exactly the row's bytes.
        QCOMPARE(entryStaysInside(std::string_view(name.constData(), size_t(name.size()))), inside);
    }
};

QTEST_GUILESS_MAIN(ArchiveEntriesTest)
#include "archive_entries_test.moc"
