/*
 * Starts the single-instance probe program as separate processes sharing a fresh local port and
 * checks the guard from outside. init starts a first copy and waits until it prints "claimed".
 * Each test then starts a second copy, speaks raw TCP to the port, or freezes the first copy,
 * reading the first copy's standard output line by line. cleanup resumes and kills the first copy,
 * so the next test starts with a new one.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {
// Port 0 lets the system pick a free port, which is released when the listener is destroyed on
// return.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits until the process has printed `line` (its output so far is kept in `seen`).
bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& line)
{
    // Up to 100 rounds with at most 200 ms of waiting each, about 20 seconds in all. Once the
    // process has stopped, the wait is skipped and each round only rereads what was buffered.
    for (int round = 0; round < 100; ++round) {
        seen += process.readAllStandardOutput();
        // Splitting on newlines matches whole lines, so "show" does not match the line "show
        // <token>".
        if (seen.split('\n').contains(line))
            return true;
        if (process.state() == QProcess::NotRunning || !process.waitForReadyRead(200))
            continue;
    }
    seen += process.readAllStandardOutput();
    return seen.split('\n').contains(line);
}
} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test gets a new port and a new first copy, and _firstOut is emptied so lines from
        // an earlier test cannot match.
        _port = QString::number(freePort());
        _first.setProgram(QStringLiteral(PROBE));
        _first.setArguments({_port});
        _first.start();
        _firstOut.clear();
        QVERIFY(waitForLine(_first, _firstOut, "claimed"));
    }

    // frozenFirstCopyDoesNotStopTheSecond stops the first copy with SIGSTOP. SIGCONT resumes it
    // before it is killed and waited for, and has no effect on a running copy.
    void cleanup()
    {
        ::kill(pid_t(_first.processId()), SIGCONT);
        _first.kill();
        _first.waitForFinished();
    }

    // The second copy hands over the activation token it was started with: the Wayland one
    // first, else the X11 startup id; something that is no token is not passed on.
    void secondCopyShowsTheFirstAndExits_data()
    {
        QTest::addColumn<QString>("waylandToken");
        QTest::addColumn<QString>("startupId");
        QTest::addColumn<QByteArray>("shown");
        // With no token the first copy prints a bare "show", and the Wayland token wins when both
        // are set. A value with a space, or one of 300 characters, is not passed on, so only
        // "show" arrives.
        QTest::newRow("no token") << QString() << QString() << QByteArray("show");
        QTest::newRow("wayland") << u"kwin-4f2a9c"_s << QString() << QByteArray("show kwin-4f2a9c");
        QTest::newRow("x11") << QString() << u"gnome-shell-1-host-dorvo-0_TIME42"_s
                             << QByteArray("show gnome-shell-1-host-dorvo-0_TIME42");
        QTest::newRow("both") << u"kwin-4f2a9c"_s << u"gnome-shell-1-host-dorvo-0_TIME42"_s
                              << QByteArray("show kwin-4f2a9c");
        QTest::newRow("with a space") << u"two words"_s << QString() << QByteArray("show");
        QTest::newRow("too long") << QString(300, u'a') << QString() << QByteArray("show");
    }

    void secondCopyShowsTheFirstAndExits()
    {
        QFETCH(QString, waylandToken);
        QFETCH(QString, startupId);
        QFETCH(QByteArray, shown);
        auto environment = QProcessEnvironment::systemEnvironment();
        // Both variables are removed first, so tokens in the environment running the tests cannot
        // leak into rows that set none.
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        if (!waylandToken.isEmpty())
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), waylandToken);
        if (!startupId.isEmpty())
            environment.insert(QStringLiteral("DESKTOP_STARTUP_ID"), startupId);
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(PROBE), {_port});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // Exit code 0 without "claimed" means the second copy found the first and left.
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("claimed"));
        QVERIFY2(waitForLine(_first, _firstOut, shown), _firstOut.constData());
    }

    void otherTalkGetsNoAnswer()
    {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, _port.toUShort());
        QVERIFY(client.waitForConnected(5000));
        client.write("hello");
        // Either the first copy has already dropped the connection, or it must drop it within five
        // seconds.
        QVERIFY(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(5000));
        QCOMPARE(client.readAll(), QByteArray());
        // The first copy was not asked to show itself.
        _firstOut += _first.readAllStandardOutput();
        QVERIFY(!_firstOut.contains("show"));
    }

    void frozenFirstCopyDoesNotStopTheSecond()
    {
        // kill returns 0 when the signal was sent. The frozen copy keeps the port but cannot
        // answer.
        QCOMPARE(::kill(pid_t(_first.processId()), SIGSTOP), 0);
        QProcess second;
        second.start(QStringLiteral(PROBE), {_port});
        QByteArray seen;
        QVERIFY(waitForLine(second, seen, "claimed")); // after the poke's limit, without the guard
        second.kill();
        second.waitForFinished();
    }

private:
    QString _port;
    QProcess _first;
    // Everything read from the first copy so far, kept across waitForLine calls so a line read
    // early is not lost.
    QByteArray _firstOut;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
