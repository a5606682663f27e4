/*
 * Checks two predicates that decide whether opening a file would run it as a program, so that a
 * click shows the file in its folder instead. opensAsProgramOnWindows looks only at the path text.
 * opensAsProgramOnLinux also takes the file's detected type names and whether its execute bit is
 * set. Each test pairs a _data table with a body that fetches one row and compares the predicate's
 * answer to the expected flag. Rows are named after their path or a short case label.
 */
#include "platform/program_files.h"

#include <QTest>

using namespace dorvo::platform;

// Which files a click shows in their folder instead of opening, on each system.
class ProgramFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onWindows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("program");
        // Each row is named after its own path, so a failing case reports the path that failed.
        const auto row = [](const char* path, bool program) { QTest::newRow(path) << QString::fromUtf8(path) << program; };
        for (const auto* path : {"setup.exe", "run.bat", "run.cmd", "edit.com", "Inbox.lnk", "site.url", "app.hta",
                                 "tool.js", "macro.vbs", "script.ps1", "package.msi", "saver.scr", "old.pif",
                                 "panel.cpl", "console.msc", "job.wsf", "keys.reg", "app.jar"})
            row(path, true);
        // A full path with an upper-case extension still matches, so folder parts and letter case
        // do not hide the extension.
        row("C:\\Users\\me\\Downloads\\Dorvo\\SETUP.EXE", true);
        // Only the last extension counts, so a name that looks like a document in the middle is
        // still a program.
        row("invoice.pdf.exe", true);
        // Trailing dots and spaces after the extension do not hide it, as Windows trims them from
        // file names.
        row("trailing dots and spaces.exe. .", true);
        // A bare word with no dot, a program extension that is not the last, and a folder name
        // ending in a program extension all stay non-programs.
        for (const auto* path : {"photo.jpg", "invoice.pdf", "notes.txt", "archive.zip", "page.html", "exe", "setup.exe.txt",
                                 "C:\\folder.exe\\readme", "movie.mp4", "data.json"})
            row(path, false);
    }

    void onWindows()
    {
        QFETCH(QString, path);
        QFETCH(bool, program);
        // The predicate takes a standard string, so the QString is converted first.
        QCOMPARE(opensAsProgramOnWindows(path.toStdString()), program);
    }

    void onLinux_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("program");
        // Builds a QStringList from literals so each row can list its detected type names inline.
        const auto types = [](std::initializer_list<const char*> names) {
            QStringList list;
            for (const auto* name : names)
                list << QString::fromUtf8(name);
            return list;
        };
        QTest::newRow("desktop entry") << QStringLiteral("Firefox.desktop") << types({"application/x-desktop", "text/plain"}) << false << true;
        // Only text/plain is detected here, so the upper-case .DESKTOP suffix alone marks a
        // desktop entry.
        QTest::newRow("desktop entry by its name") << QStringLiteral("a.DESKTOP") << types({"text/plain"}) << false << true;
        QTest::newRow("program") << QStringLiteral("tool") << types({"application/x-executable"}) << false << true;
        // Position-independent programs are detected as shared libraries, so that type must count
        // as a program too.
        QTest::newRow("position-independent program") << QStringLiteral("tool") << types({"application/x-sharedlib"}) << false << true;
        QTest::newRow("shell script") << QStringLiteral("install.sh") << types({"application/x-shellscript", "text/plain"}) << false << true;
        // Script types count even when a plain text type follows them in the list.
        QTest::newRow("python script") << QStringLiteral("x.py") << types({"text/x-python3", "text/x-python", "text/plain"}) << false << true;
        QTest::newRow("AppImage") << QStringLiteral("App.AppImage") << types({"application/vnd.appimage"}) << false << true;
        QTest::newRow("Windows program") << QStringLiteral("setup.exe") << types({"application/x-ms-dos-executable"}) << false << true;
        // The execute bit alone makes a file a program, whatever its type or name.
        QTest::newRow("execute bit on a picture") << QStringLiteral("photo.jpg") << types({"image/jpeg"}) << true << true;
        QTest::newRow("picture") << QStringLiteral("photo.jpg") << types({"image/jpeg"}) << false << false;
        QTest::newRow("text") << QStringLiteral("notes.txt") << types({"text/plain"}) << false << false;
        QTest::newRow("document") << QStringLiteral("invoice.pdf") << types({"application/pdf"}) << false << false;
        QTest::newRow("archive") << QStringLiteral("a.zip") << types({"application/zip"}) << false << false;
    }

    void onLinux()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, types);
        QFETCH(bool, executable);
        QFETCH(bool, program);
        // The predicate takes a vector of standard strings, so the type names are converted one by
        // one.
        std::vector<std::string> names;
        for (const auto& type : types)
            names.push_back(type.toStdString());
        QCOMPARE(opensAsProgramOnLinux(path.toStdString(), names, executable), program);
    }
};

QTEST_GUILESS_MAIN(ProgramFilesTest)
#include "program_files_test.moc"
