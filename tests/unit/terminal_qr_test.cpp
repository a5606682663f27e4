/*
 * Checks terminalQr, which draws a QR code as text lines of spaces and half-block characters, two
 * module rows per line. shape checks the drawing's geometry, the light quiet zone and the finder
 * corners. decodesBack turns the drawing back into a pixel image and lets the zbarimg tool read
 * it. tooLongTextIsRefused checks the thrown exceptions.
 */
#include "desktop/terminal_qr.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace dorvo;

namespace {
// The module grid drawn by terminalQr, read back: true for a dark module.
QList<QList<bool>> modulesOf(const QString& drawing)
{
    QList<QList<bool>> rows;
    // SkipEmptyParts drops the empty piece after the final newline.
    for (const auto& line : drawing.split(u'\n', Qt::SkipEmptyParts)) {
        QList<bool> top;
        QList<bool> bottom;
        for (const auto c : line) {
            // A full block or an upper half block lights the top module, and a full block or a
            // lower half block lights the bottom one. A space is two dark modules, so the block
            // glyphs draw the light parts.
            const bool topLight = c == QChar(0x2588) || c == QChar(0x2580);
            const bool bottomLight = c == QChar(0x2588) || c == QChar(0x2584);
            top << !topLight;
            bottom << !bottomLight;
        }
        // Each text line gives two rows. With an odd side the last line's bottom row is padding,
        // e.g. side 25 gives 13 lines and 26 rows.
        rows << top << bottom;
    }
    return rows;
}

QImage imageOf(const QList<QList<bool>>& modules, int scale)
{
    // The width comes from the first row, and rows past side, such as that padding row, are never
    // read.
    const int side = int(modules.first().size());
    // Adds four extra light modules on each side of the drawing, e.g. side 25 at scale 6 gives a
    // square of (25 + 8) * 6 = 198 pixels.
    QImage image((side + 8) * scale, (side + 8) * scale, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (modules[y][x]) {
                // Offsets by 4 modules so the code sits inside that margin, and each dark module
                // becomes a scale-by-scale black square.
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        image.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
            }
        }
    }
    return image;
}

const QString pairingLike = QStringLiteral(
    "dorvo://pair?v=1&h=192.168.1.20%2C10.0.0.5&p=53470&f=9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"
    "&t=AbCdEfGhIjKl&i=Zx8_yW-vU7tS&n=Jo%27s+PC");
} // namespace

class TerminalQrTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("quietZone");
        QTest::newRow("short") << QStringLiteral("hello") << 2;
        QTest::newRow("pairing code") << pairingLike << 2;
        QTest::newRow("wide quiet zone") << QStringLiteral("hello") << 4;
        QTest::newRow("unicode") << QStringLiteral("Jo\u2019s PC \u00e9") << 2;
    }

    void shape()
    {
        QFETCH(QString, text);
        QFETCH(int, quietZone);
        const auto drawing = terminalQr(text, quietZone);
        QVERIFY(drawing.endsWith(u'\n'));
        const auto lines = drawing.split(u'\n', Qt::SkipEmptyParts);
        const auto side = lines.first().size();
        // The symbol width is the line width minus the quiet zone on both sides, e.g. 29 - 2 * 2 =
        // 25. Valid widths are 21, 25, 29 and so on.
        const auto symbol = side - 2 * quietZone;
        QVERIFY(symbol >= 21 && (symbol - 21) % 4 == 0); // a QR version's width
        // Two rows per line, rounded up: side 25 gives 13 lines.
        QCOMPARE(lines.size(), (side + 1) / 2);
        for (const auto& line : lines) {
            QCOMPARE(line.size(), side);
            for (const auto c : line)
                QVERIFY(c == u' ' || c == QChar(0x2588) || c == QChar(0x2580) || c == QChar(0x2584));
        }

        const auto modules = modulesOf(drawing);
        for (int i = 0; i < side; ++i) {
            for (int q = 0; q < quietZone; ++q) {
                // Every module within quietZone of any edge must be light, checked on all four
                // sides for each i.
                QVERIFY(!modules[q][i] && !modules[i][q]);
                QVERIFY(!modules[side - 1 - q][i] && !modules[i][side - 1 - q]);
            }
        }
        // The three finder patterns start with a dark corner module.
        QVERIFY(modules[quietZone][quietZone]);
        QVERIFY(modules[quietZone][side - 1 - quietZone]);
        QVERIFY(modules[side - 1 - quietZone][quietZone]);
    }

    void decodesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << QStringLiteral("hello");
        QTest::newRow("pairing code") << pairingLike;
    }

    void decodesBack()
    {
        QFETCH(QString, text);
        const auto zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        if (zbar.isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        QTemporaryDir dir;
        const auto png = dir.filePath(QStringLiteral("code.png"));
        // Draws the code at 6 pixels per module, inside the image's own four-module margin, for
        // the decoder.
        QVERIFY(imageOf(modulesOf(terminalQr(text)), 6).save(png));

        QProcess process;
        // --raw prints only the decoded data and -q silences the summary. trimmed() then removes
        // the trailing newline.
        process.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), text);
    }

    void tooLongTextIsRefused()
    {
        // Both an 8000-character text and a text holding a NUL character throw
        // std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, terminalQr(QString(8000, u'x')));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, terminalQr(QString::fromUtf8("a\0b", 3)));
    }
};

QTEST_GUILESS_MAIN(TerminalQrTest)
#include "terminal_qr_test.moc"
