/*
 * Tests how a saved window rectangle is fitted onto the current screens. It also tests that
 * unreadable placement files are ignored, and that `WindowPlacementKeeper` saves and restores a
 * window across runs. `restore` applies the saved normal geometry and maximised state before the
 * window is shown, or uses the given first-run size when nothing usable is saved. While the window
 * lives, the keeper writes the placement to a JSON file in a temporary folder. `init` deletes that
 * file, so each test starts with nothing saved.
 */
#include "desktop/window_placement.h"
#include "support/file_tree.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace dorvo;
using namespace dorvo::testing;

// The window's size, position and maximised state across runs, and where a saved window goes
// when the screens changed.
class WindowPlacementTest : public QObject {
    Q_OBJECT

    QTemporaryDir _data;
    // The temporary folder lives as long as the test object, so the path stays valid across tests.
    QString file() const { return _data.filePath(QStringLiteral("window.json")); }

private Q_SLOTS:
    void init() { QFile::remove(file()); }

    void placeOnScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");

        const QRect laptop(0, 0, 1920, 1040);
        const QRect rightMonitor(1920, 0, 2560, 1400);
        const QList<QRect> one{laptop};
        const QList<QRect> two{laptop, rightMonitor};
        QTest::newRow("on the screen") << QRect(100, 80, 1240, 780) << one << QRect(100, 80, 1240, 780);
        // Hanging 1020 px off the right edge is kept, while the "only the right end" row below is
        // pulled in.
        QTest::newRow("half off the right edge, grip on it")
            << QRect(1700, 300, 1240, 780) << one << QRect(1700, 300, 1240, 780);
        QTest::newRow("on the second monitor") << QRect(2500, 200, 1240, 780) << two << QRect(2500, 200, 1240, 780);
        // The right monitor is gone, so the window is slid left until its right edge meets the
        // laptop's: 1920 − 1240 = 680, and y stays at 200.
        QTest::newRow("second monitor gone") << QRect(2500, 200, 1240, 780) << one << QRect(680, 200, 1240, 780);
        // With no overlap at all, the window keeps its size and goes to the screen's top-left
        // corner.
        QTest::newRow("far away, on no screen") << QRect(-9000, -9000, 1240, 780) << one << QRect(0, 0, 1240, 780);
        QTest::newRow("title bar above the top") << QRect(200, -20, 1240, 780) << one << QRect(200, 0, 1240, 780);
        // Only 60 px are visible (−1180 + 1240), so x moves to the screen's left edge, 0.
        QTest::newRow("only the right end on the screen")
            << QRect(-1180, 100, 1240, 780) << one << QRect(0, 100, 1240, 780);
        // 2400×1300 is cut to the laptop's 1920×1040 and placed at its origin.
        QTest::newRow("larger than the screen left now")
            << QRect(3000, 100, 2400, 1300) << one << QRect(0, 0, 1920, 1040);
        // The 900×600 minimum wins over an 800×500 screen, so the window overflows it.
        QTest::newRow("never below the minimum")
            << QRect(5000, 100, 1240, 780) << QList<QRect>{QRect(0, 0, 800, 500)} << QRect(0, 0, 900, 600);
        // The window overlaps the right monitor more than the laptop, so it is slid left until its
        // right edge meets the monitor's edge at 4480: 4480 − 1240 = 3240.
        QTest::newRow("overlaps the second monitor most")
            << QRect(4400, 100, 1240, 780) << two << QRect(3240, 100, 1240, 780);
    }

    void placeOnScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        // The third argument is the minimum size used in the "never below the minimum" row.
        QCOMPARE(dorvo::placeOnScreens(saved, screens, QSize(900, 600)), expected);
    }

    // Each payload must make `readWindowPlacement` return nothing: broken JSON, a non-object,
    // missing or zero size, or a coordinate given as text.
    void damagedFilesAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("malformed") << QByteArray(R"({"x":1,"y":)");
        QTest::newRow("not an object") << QByteArray("[1,2,3,4]");
        QTest::newRow("missing size") << QByteArray(R"({"x":1,"y":2})");
        QTest::newRow("empty size") << QByteArray(R"({"x":1,"y":2,"width":0,"height":600})");
        QTest::newRow("texts") << QByteArray(R"({"x":"1","y":2,"width":900,"height":600})");
    }

    void damagedFilesAreIgnored()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(writeFile(file(), contents));
        QVERIFY(!readWindowPlacement(file()));

        // The window then gets the first-run size, and its placement is written anew.
        QWindow window;
        window.setMinimumSize(QSize(900, 600));
        WindowPlacementKeeper keeper(window, file());
        // Nothing usable was read, so the first-run size 1240×780 is applied.
        keeper.restore(QSize(1240, 780));
        QCOMPARE(window.size(), QSize(1240, 780));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Showing and then hiding makes the keeper write a fresh placement over the damaged file.
        window.hide();
        QCOMPARE(readWindowPlacement(file())->normal.size(), QSize(1240, 780));
    }

    // A window moved and resized, then hidden to the tray, comes back there on the next run; a
    // maximised one comes back maximised and restores to where it was before.
    void roundTrip()
    {
        const auto screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Offset from the primary screen's available area, so the rectangle is on-screen on any
        // machine.
        const QRect moved(screen.x() + 40, screen.y() + 30, 950, 640);
        {
            QWindow window;
            WindowPlacementKeeper keeper(window, file());
            keeper.restore(QSize(1240, 780));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(moved);
            // Polled because the windowing system applies geometry asynchronously.
            QTRY_COMPARE(window.geometry(), moved);
            window.hide();
        }
        // The keeper and window from the block are gone, and the file holds the moved rectangle,
        // not maximised.
        QCOMPARE(readWindowPlacement(file()), (WindowPlacement{moved, false}));
        {
            QWindow window;
            WindowPlacementKeeper keeper(window, file());
            keeper.restore(QSize(1240, 780));
            // `restore` sets the geometry before the window is first shown.
            QCOMPARE(window.geometry(), moved);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.showMaximized();
            QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
            QTRY_COMPARE(readWindowPlacement(file()), (WindowPlacement{moved, true})); // saved a moment later
        }
        QWindow window;
        WindowPlacementKeeper keeper(window, file());
        keeper.restore(QSize(1240, 780));
        // The maximised flag is applied by `restore` before showing.
        QVERIFY(window.windowStates() & Qt::WindowMaximized);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showNormal();
        // Leaving maximised returns to the saved normal rectangle, which is stored apart from the
        // maximised flag.
        QTRY_COMPARE(window.geometry(), moved);
    }

    // A window saved on a screen that is gone comes back onto the one there is.
    void offScreenPositionIsBroughtBack()
    {
        writeWindowPlacement(file(), {QRect(-20000, 15000, 1000, 700), false});
        QWindow window;
        WindowPlacementKeeper keeper(window, file());
        keeper.restore(QSize(1240, 780));
        const auto screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(window.geometry()));
        // The window is moved onto the primary screen, and its size shrinks only if it exceeds the
        // screen.
        QCOMPARE(window.size(), QSize(1000, 700).boundedTo(screen.size()));
    }
};

// Creates a GUI application, since these tests create real windows.
QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
