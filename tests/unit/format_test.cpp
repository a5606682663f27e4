/*
 * Checks the helpers that turn sizes, ages and file names into display text, and each file kind's
 * colour value. Most checks are data-driven: a *_data slot adds named rows, and the slot of the
 * same name fetches one row at a time and compares a single call's result with it. formatAgo
 * measures from a clock pinned by setClockForTesting, so results do not depend on when the test
 * runs.
 */
#include "core/base/format.h"
#include "ui/common/theme.h"

#include <QTest>

using namespace dorvo;
using namespace std::chrono_literals;

class FormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Unpins the clock after each test so a fixed instant set by formatAgo cannot leak into later
    // tests.
    void cleanup() { setClockForTesting(nullptr); }

    void formatBytes_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0 B";
        // Bytes stay unscaled up to 1023, and the unit steps up at 1024 rather than at 1000.
        QTest::newRow("largest plain byte count") << 1023.0 << "1023 B";
        QTest::newRow("one kilobyte") << 1024.0 << "1.00 KB";
        QTest::newRow("one and a half") << 1536.0 << "1.50 KB";
        // Decimals shrink as the scaled value grows: two below 10, one below 100 and none from 100
        // up, as 1.50 KB, 10.0 KB and 100 KB show.
        QTest::newRow("ten: one decimal") << 10.0 * 1024 << "10.0 KB";
        QTest::newRow("hundred: none") << 100.0 * 1024 << "100 KB";
        // 9.999 MB is still below 10, so it is given two decimals, and rounding to two places
        // turns it into 10.00 MB rather than 10.0 MB.
        QTest::newRow("rounds") << 1024.0 * 1024 * 9.999 << "10.00 MB";
        // A fraction of a byte rounds down to a whole 0 B.
        QTest::newRow("fraction of a byte") << 0.4 << "0 B";
        // TB is the largest unit, so 1024^5 bytes stays in TB as the value 1024, shown without
        // decimals because it is above 100.
        QTest::newRow("no unit beyond TB") << std::pow(1024.0, 5) << "1024 TB";
        QTest::newRow("gigabytes") << 3.25 * 1024 * 1024 * 1024 << "3.25 GB";
    }

    void formatBytes()
    {
        QFETCH(double, bytes);
        QFETCH(QString, text);
        QCOMPARE(dorvo::formatBytes(bytes), text);
    }

    void formatSpeed()
    {
        // Speeds use the same scaling as byte counts, with /s added, and zero is still 0 B/s.
        QCOMPARE(dorvo::formatSpeed(1536), QStringLiteral("1.50 KB/s"));
        QCOMPARE(dorvo::formatSpeed(0), QStringLiteral("0 B/s"));
    }

    void formatAgo_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // Below 45 seconds the age reads just now; from 45 seconds on it rounds up to one minute.
        QTest::newRow("44 s") << qint64(44) << "just now";
        QTest::newRow("45 s") << qint64(45) << "1m ago";
        QTest::newRow("59 s") << qint64(59) << "1m ago";
        QTest::newRow("60 s") << qint64(60) << "1m ago";
        // Minutes, hours and days are whole units counted down: 23 h 59 min reads 23h, and 3 days
        // plus 7000 s reads 3d.
        QTest::newRow("59 min") << qint64(59 * 60) << "59m ago";
        QTest::newRow("60 min") << qint64(60 * 60) << "1h ago";
        QTest::newRow("23 h 59 min") << qint64(23 * 3600 + 59 * 60) << "23h ago";
        QTest::newRow("24 h") << qint64(24 * 3600) << "1d ago";
        QTest::newRow("3 days and a bit") << qint64(3 * 86400 + 7000) << "3d ago";
        // A time ahead of the clock is shown as just now instead of as a negative age.
        QTest::newRow("future") << qint64(-3600) << "just now";
    }

    void formatAgo()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed instant, so the expected text is the same whenever the test runs.
        const Time fixed = Time(std::chrono::sys_days(std::chrono::year(2024) / 5 / 17)) + 13h;
        // The pinned clock returns the captured instant, so formatAgo measures exactly secondsAgo.
        setClockForTesting([fixed] { return fixed; });
        QCOMPARE(dorvo::formatAgo(fixed - std::chrono::seconds(secondsAgo)), text);
    }

    void kindOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileKind>("kind");
        // Each extension becomes its own row, named after the file, so a failing row names the
        // extension that failed.
        const auto rows = [](FileKind kind, QStringList extensions) {
            for (const auto& extension : extensions) {
                const auto name = QStringLiteral("file.") + extension;
                QTest::newRow(qPrintable(name)) << name << kind;
            }
        };
        rows(FileKind::image, {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                               QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("bmp"),
                               QStringLiteral("svg"), QStringLiteral("raw"), QStringLiteral("dng"), QStringLiteral("avif")});
        rows(FileKind::video, {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("webm"),
                               QStringLiteral("avi"), QStringLiteral("m4v"), QStringLiteral("3gp"), QStringLiteral("wmv")});
        rows(FileKind::audio, {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("aac"),
                               QStringLiteral("m4a"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("wma")});
        rows(FileKind::doc, {QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("txt"),
                             QStringLiteral("md"), QStringLiteral("rtf"), QStringLiteral("odt"), QStringLiteral("xls"),
                             QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("ppt"), QStringLiteral("pptx"),
                             QStringLiteral("epub"), QStringLiteral("json")});
        rows(FileKind::archive, {QStringLiteral("zip"), QStringLiteral("rar"), QStringLiteral("7z"), QStringLiteral("tar"),
                                 QStringLiteral("gz"), QStringLiteral("bz2"), QStringLiteral("xz")});
        rows(FileKind::app, {QStringLiteral("apk"), QStringLiteral("aab"), QStringLiteral("exe"), QStringLiteral("msi"),
                             QStringLiteral("appx"), QStringLiteral("msix"), QStringLiteral("bat"), QStringLiteral("ps1")});
        // Matching ignores case, and only the text after the last dot counts; a name whose only
        // dot leads or trails has no extension at all.
        QTest::newRow("upper case") << QStringLiteral("IMG.JPG") << FileKind::image;
        QTest::newRow("last extension counts") << QStringLiteral("a.tar.gz") << FileKind::archive;
        QTest::newRow("dot file") << QStringLiteral(".bashrc") << FileKind::other;
        QTest::newRow("no extension") << QStringLiteral("README") << FileKind::other;
        QTest::newRow("ends with a dot") << QStringLiteral("draft.") << FileKind::other;
        QTest::newRow("unknown") << QStringLiteral("model.blend") << FileKind::other;
    }

    void kindOf()
    {
        QFETCH(QString, name);
        QFETCH(FileKind, kind);
        QCOMPARE(dorvo::kindOf(name), kind);
    }

    void extOf_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::newRow("four letters") << QStringLiteral("photo.jpeg") << "JPEG";
        // The label is the upper-cased extension cut to four characters; without an extension the
        // label is FILE.
        QTest::newRow("cut to four") << QStringLiteral("notes.markdown") << "MARK";
        QTest::newRow("no dot") << QStringLiteral("README") << "FILE";
        QTest::newRow("ends with a dot") << QStringLiteral("draft.") << "FILE";
        QTest::newRow("last extension") << QStringLiteral("a.tar.gz") << "GZ";
        QTest::newRow("upper-cased") << QStringLiteral("clip.mp4") << "MP4";
    }

    void extOf()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(dorvo::extOf(name), label);
    }

    void kindColor_data()
    {
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<quint32>("color");
        // Each kind maps to one exact colour value, and other has its own value too, so these rows
        // pin down the whole table.
        QTest::newRow("image") << FileKind::image << quint32(0xFF8B7BFF);
        QTest::newRow("video") << FileKind::video << quint32(0xFFFF5E3A);
        QTest::newRow("audio") << FileKind::audio << quint32(0xFFFF5FA2);
        QTest::newRow("doc") << FileKind::doc << quint32(0xFF5FD4FF);
        QTest::newRow("archive") << FileKind::archive << quint32(0xFFFFC23D);
        QTest::newRow("app") << FileKind::app << quint32(0xFFC8FF3D);
        QTest::newRow("other") << FileKind::other << quint32(0xFFD9D7E3);
    }

    void kindColor()
    {
        QFETCH(FileKind, kind);
        QFETCH(quint32, color);
        // Colours are compared as plain 32-bit numbers, so any change to a value fails its row.
        QCOMPARE(dorvo::kindColor(kind), color);
    }
};

QTEST_GUILESS_MAIN(FormatTest)
#include "format_test.moc"
