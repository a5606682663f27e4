/*
 * Runs the built program as a separate process and checks it from the outside. One test starts it
 * headless twice against the same data directory. Each time it waits for the ready line and the
 * pairing output, terminates the program, and checks for a clean exit, the printed pairing code,
 * and an identity file that keeps its id and is closed to group and others. A data-driven test
 * feeds bad or informational command lines and checks the exit code and the first line of the
 * expected output stream.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The program under test comes from the DORVO_BINARY build definition.
const QString program = QStringLiteral(DORVO_BINARY);

// Returns an empty string when identity.json is missing or unreadable, and also when it has no
// "id" string, through QJsonValue::toString.
QString idIn(const QString& dataDir)
{
    QFile file(dataDir + QStringLiteral("/identity.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("id")).toString();
}
} // namespace

// The built program, run the way a server or a test harness runs it.
class HeadlessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsUntilTerminatedAndKeepsItsIdentity()
    {
        QTemporaryDir dir;
        const auto data = dir.filePath(QStringLiteral("data"));
        QString firstId;
        // The second start reuses the same data directory, so comparing its id with the first
        // run's shows that the identity persists across starts.
        for (int start = 0; start < 2; ++start) {
            QProcess dorvo;
            dorvo.start(program, {QStringLiteral("--headless"), QStringLiteral("--data-dir"), data});
            QVERIFY(dorvo.waitForStarted());
            QString log;
            // Standard error is accumulated across polls because each readAllStandardError drains
            // what has arrived so far, and the ready line may be split between reads.
            QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(dorvo.readAllStandardError()))
                                         .contains(QStringLiteral("Dorvo: ready as ")),
                                     60000);
            // peek leaves standard output unread, so the whole output can still be read after the
            // process ends.
            QTRY_VERIFY_WITH_TIMEOUT(dorvo.peek(1 << 20).contains("\n\xe2"), 10000); // the QR code follows
            // The program must treat termination as an orderly shutdown: the checks below demand a
            // normal exit with code 0.
            dorvo.terminate();
            QVERIFY(dorvo.waitForFinished(10000));
            QCOMPARE(dorvo.exitStatus(), QProcess::NormalExit);
            QCOMPARE(dorvo.exitCode(), 0);
            const auto out = dorvo.readAllStandardOutput();
            QVERIFY(out.startsWith("Pairing code: dorvo://pair?v=1&h"));
            // Only the first line, the pairing link, must carry the t parameter.
            QVERIFY(out.left(out.indexOf('\n')).contains("&t="));
            QVERIFY(out.contains("\xe2\x96\x80") || out.contains("\xe2\x96\x84")); // half blocks of the QR code

            const auto id = idIn(data);
            QCOMPARE(id.size(), 16);
            // On the first start the id is only recorded, so the comparison below is meaningful on
            // the second start.
            if (start == 0)
                firstId = id;
            QCOMPARE(id, firstId);
            // Masking leaves only the group and other read/write bits, and they must all be clear;
            // a file with mode 0644, for example, would fail on ReadGroup.
            QCOMPARE(QFile::permissions(data + QStringLiteral("/identity.json"))
                         & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                            | QFileDevice::WriteOther),
                     QFileDevice::Permissions());
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 2
                                        << QStringLiteral("dorvo: Unknown option 'bogus'.");
        QTest::newRow("data dir without a value") << QStringList{QStringLiteral("--data-dir")} << 2
                                                  << QStringLiteral("dorvo: Missing value after '--data-dir'.");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("file.txt")} << 2
                                        << QStringLiteral("dorvo: Unexpected argument: file.txt");
        QTest::newRow("send without paths") << QStringList{QStringLiteral("send")} << 2
                                            << QStringLiteral("dorvo: Name the files or folders to send.");
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("devices"), QStringLiteral("--to"), QStringLiteral("Pixel")} << 2
            << QStringLiteral("dorvo: --to does not go with devices");
        QTest::newRow("command option without a command") << QStringList{QStringLiteral("--json")} << 2
                                                          << QStringLiteral("dorvo: --json does not go with starting the program");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QStringLiteral("Usage: dorvo [options]");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << QStringLiteral("dorvo 0.1.0");
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);
        QProcess dorvo;
        dorvo.start(program, arguments);
        QVERIFY(dorvo.waitForFinished(10000));
        QCOMPARE(dorvo.exitCode(), exitCode);
        // The expected exit code picks the stream: usage errors are read from standard error, help
        // and version from standard output.
        const auto output = QString::fromUtf8(exitCode == 0 ? dorvo.readAllStandardOutput() : dorvo.readAllStandardError());
        QCOMPARE(output.section(QLatin1Char('\n'), 0, 0), firstLine);
        // Every usage error, exit code 2, must also print the usage text, recognised by its
        // --data-dir line.
        if (exitCode == 2)
            QVERIFY(output.contains(QStringLiteral("--data-dir <dir>")));
        if (arguments == QStringList{QStringLiteral("--help")}) // the commands are listed with their options
            for (const auto& command : {QStringLiteral("send [--to PHONE] [--no-wait] [--json] PATH..."),
                                        QStringLiteral("devices [--json]"), QStringLiteral("pairing-code [--qr]")})
                QVERIFY2(output.contains(command), qPrintable(command));
    }
};

QTEST_GUILESS_MAIN(HeadlessTest)
#include "headless_test.moc"
