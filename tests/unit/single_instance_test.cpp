#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

namespace {
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Waits until the process has printed `line` (its output so far is kept in `seen`).
bool waitForLine(QProcess& process, QByteArray& seen, const QByteArray& line)
{
    for (int round = 0; round < 100; ++round) {
        seen += process.readAllStandardOutput();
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
        _port = QString::number(freePort());
        _first.setProgram(QStringLiteral(PROBE));
        _first.setArguments({_port});
        _first.start();
        _firstOut.clear();
        QVERIFY(waitForLine(_first, _firstOut, "claimed"));
    }

    void cleanup()
    {
        ::kill(pid_t(_first.processId()), SIGCONT);
        _first.kill();
        _first.waitForFinished();
    }

    void secondCopyShowsTheFirstAndExits()
    {
        QProcess second;
        second.start(QStringLiteral(PROBE), {_port});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardOutput().contains("claimed"));
        QVERIFY(waitForLine(_first, _firstOut, "show"));
    }

    void otherTalkGetsNoAnswer()
    {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, _port.toUShort());
        QVERIFY(client.waitForConnected(5000));
        client.write("hello");
        QVERIFY(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(5000));
        QCOMPARE(client.readAll(), QByteArray());
        // The first copy was not asked to show itself.
        _firstOut += _first.readAllStandardOutput();
        QVERIFY(!_firstOut.contains("show"));
    }

    void frozenFirstCopyDoesNotStopTheSecond()
    {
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
    QByteArray _firstOut;
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
