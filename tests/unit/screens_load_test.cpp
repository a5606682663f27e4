/*
 * Runs the screens probe program as a child process on a QML root file written for each row, then
 * checks its exit code and standard error. A file that loads must end the probe with 0. A syntax
 * error, an unknown type, a missing module, a root that is not an item or no file at all must end
 * it with 1 and log a row-specific message.
 */
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Asks the system for a free local port by listening on port 0. The listener closes when probe is
// destroyed on return, so the port is free only at that moment.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}
} // namespace

// Starts the windowed program with a root QML file of the test's own and watches how it ends.
class ScreensLoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screensThatFailToLoadEndTheProgram_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("logged");

        // An empty expected log always matches, since QByteArray::contains of an empty array is
        // true.
        QTest::newRow("loads") << QByteArray("import QtQuick\nRectangle { color: \"black\" }\n") << 0 << QByteArray();
        QTest::newRow("syntax error") << QByteArray("import QtQuick\nRectangle {\n") << 1
                                      << QByteArray("the screens failed to load");
        QTest::newRow("unknown type") << QByteArray("import QtQuick\nNoSuchScreen {}\n") << 1
                                      << QByteArray("NoSuchScreen is not a type");
        QTest::newRow("missing import") << QByteArray("import NoSuchModule\nItem {}\n") << 1
                                        << QByteArray("module \"NoSuchModule\" is not installed");
        QTest::newRow("root not an item") << QByteArray("import QtQml\nQtObject {}\n") << 1
                                          << QByteArray("the screens failed to load");
        // An empty qml makes the test write no file, so the root path names a file that does not
        // exist.
        QTest::newRow("missing file") << QByteArray() << 1 << QByteArray("the screens failed to load");
    }

    void screensThatFailToLoadEndTheProgram()
    {
        QFETCH(QByteArray, qml);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, logged);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto root = dir.filePath(QStringLiteral("Root.qml"));
        if (!qml.isEmpty()) {
            QFile file(root);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(qml);
        }

        QProcess program;
        // The root path comes first because the probe takes it out of the argument list before
        // passing the rest to the program. The data directory lies inside the temporary dir, and
        // the instance port is a fresh one.
        program.start(QStringLiteral(PROBE), {root, QStringLiteral("--data-dir"), dir.filePath(QStringLiteral("data")),
                                              QStringLiteral("--instance-port"), QString::number(freePort())});
        QVERIFY(program.waitForFinished(30000));
        const auto errors = program.readAllStandardError();
        // The child's standard error is the failure message, so a crash or a wrong code shows what
        // the program logged.
        QVERIFY2(program.exitStatus() == QProcess::NormalExit, errors.constData());
        QVERIFY2(program.exitCode() == exitCode, errors.constData());
        QVERIFY2(errors.contains(logged), errors.constData());
        if (exitCode != 0)
            QVERIFY2(errors.contains("Dorvo: the screens failed to load"), errors.constData());
    }
};

QTEST_GUILESS_MAIN(ScreensLoadTest)
#include "screens_load_test.moc"
