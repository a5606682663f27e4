// The built program, run headless, prints its pairing code.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestHeadless : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsThePairingCode()
    {
        QTemporaryDir data;
        QProcess dorvo;
        dorvo.setReadChannel(QProcess::StandardOutput);
        dorvo.start(QStringLiteral(DORVO_BINARY), {QStringLiteral("--headless"), QStringLiteral("--data-dir"), data.path()});
        QVERIFY(dorvo.waitForStarted());
        QByteArray out;
        // Reads until the marker has arrived and a newline follows it, so the whole code line is
        // in hand; a 30 s silence ends the wait early.
        while (!out.contains("Pairing code: ") || !out.mid(out.indexOf("Pairing code: ")).contains('\n')) {
            if (!dorvo.waitForReadyRead(30000))
                break;
            out += dorvo.readAllStandardOutput();
        }
        // The program is terminated rather than awaited, and the output already collected is
        // checked afterwards.
        dorvo.terminate();
        QVERIFY(dorvo.waitForFinished(10000));
        const auto start = out.indexOf("Pairing code: ");
        QVERIFY2(start >= 0, dorvo.readAllStandardError().constData());
        // The marker must begin a line, not sit inside other text.
        QVERIFY(start == 0 || out[start - 1] == '\n');
        // For "x\nPairing code: ab\n", start is 2 and the newline is at 18, so the line is 16
        // bytes.
        const auto line = out.mid(start, out.indexOf('\n', start) - start);
        QVERIFY(line.startsWith("Pairing code: dorvo://pair?v=1&h"));
        QVERIFY(line.contains("&t="));
        // Output left unread at termination is taken as well, since the QR code's half blocks may
        // come after the code line.
        out += dorvo.readAllStandardOutput();
        QVERIFY(out.contains("\xe2\x96\x80") || out.contains("\xe2\x96\x84")); // half blocks of the QR code
    }
};

QTEST_GUILESS_MAIN(TestHeadless)
#include "test_headless.moc"
