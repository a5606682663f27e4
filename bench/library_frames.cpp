// The library view against a fake phone over HTTPS on loopback, in a process of its own as a
// real phone would be: offscreen, Qt Quick's software renderer, the basic render loop.
// 1. A phone folder of 10,000 entries: time from opening it to the first frame that shows its
//    grid, and the longest stretch the event loop was blocked meanwhile; then the same for
//    sorting it by type.
// 2. A grid of 2,000 pictures scrolled from top to bottom while their thumbnails arrive: frame
//    times, and the program's peak resident memory.
//
// Usage: library_frames [scroll seconds]. Prints the figures; nothing is asserted.

#include "frame_figures.h"

#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/screens.h"
#include "support/settle.h"
#include "ui/engine_setup.h"
#include "ui/library/pane_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// The peak resident set of this process in MiB (Linux).
double peakRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const auto& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void makeFolders(const QString& camera)
{
    QDir().mkpath(camera + QStringLiteral("/Big"));
    for (int i = 0; i < 10000; ++i) {
        QFile file(camera + QStringLiteral("/Big/file %1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 3 ? QStringLiteral("txt") : QStringLiteral("zip")));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("could not write the big folder");
    }
    QDir().mkpath(camera + QStringLiteral("/Pictures"));
    for (int i = 0; i < 2000; ++i) {
        QImage picture(96, 72, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 7 % 360, 160, 220));
        if (!picture.save(camera + QStringLiteral("/Pictures/p%1.jpg").arg(i, 4, 10, QLatin1Char('0')), "JPG"))
            qFatal("could not write the pictures");
    }
}

// The item of that name in the visual tree under `root` (items made by repeaters are not QObject
// children of what shows them), or null.
QQuickItem* itemNamed(QQuickItem* root, const QString& name)
{
    if (!root || root->objectName() == name)
        return root;
    for (auto* child : root->childItems()) {
        if (auto* found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

// Watches the event loop: the longest gap between runs of a 5 ms timer.
struct LoopWatch {
    QTimer timer;
    QElapsedTimer since;
    qint64 longest = 0;

    LoopWatch()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, since.elapsed());
            since.start();
        });
    }
    void start()
    {
        longest = 0;
        since.start();
        timer.start();
    }
    void stop() { timer.stop(); }
};
} // namespace

// The phone's side: shares `camera`, pairs with `code` and serves until it is killed.
int runPhone(const QString& camera, const QString& code)
{
    FakePhone phone;
    QCoro::waitFor(phone.start());
    phone.share({camera});
    if (const auto paired = settle(phone.pair(code)); paired.error)
        qFatal("pairing failed: %s", paired.describe().constData());
    return QCoreApplication::exec();
}

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--phone") {
        QCoreApplication phoneApp(argc, argv);
        return runPhone(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RENDER_LOOP", "basic");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    QTemporaryDir data, phoneFiles;
    const QString camera = phoneFiles.filePath(QStringLiteral("Camera"));
    makeFolders(camera);
    seedIdentity(data.path());
    DesktopSettings::configureInstance(data.path());
    Dorvo::configureInstance(testConfig(data.path()));
    Dorvo::I().sharedRoots = &DesktopSettings::I().sharedRoots();
    QCoro::waitFor(Dorvo::I().start());
    QProcess phone;
    phone.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    phone.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--phone"), camera, Dorvo::I().pairingCode()});
    if (!QTest::qWaitFor([] { return !Dorvo::I().peers().empty(); }, 20000))
        qFatal("the phone did not pair");
    settle(Dorvo::I().hello(Dorvo::I().peers().begin()->second));

    DesktopSettings::I().setProView(true);
    QQuickView view;
    if (!showRootView(view))
        qFatal("the window did not show");
    QTest::qWait(1000);
    auto* pane = itemNamed(view.contentItem(), QStringLiteral("pane1"));
    auto* state = pane ? pane->findChild<LibraryPaneState*>() : nullptr;
    if (!state || !QTest::qWaitFor([&] { return state->rootsLoaded(); }, 10000))
        qFatal("the phone's places did not load");
    const QString cameraId = state->places()->places().back().id;
    state->setView(1);

    int frames = 0;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; }, Qt::DirectConnection);

    // 1. Opening the big folder.
    LoopWatch watch;
    QElapsedTimer opening;
    watch.start();
    opening.start();
    state->goTo(cameraId, QStringLiteral("Big"));
    if (!QTest::qWaitFor([&] { return state->hereLoaded(); }, 30000))
        qFatal("the big folder did not load");
    const int framesAtLoad = frames;
    if (!QTest::qWaitFor([&] { return frames > framesAtLoad; }, 5000))
        qFatal("no frame after the folder loaded");
    const qint64 firstFrame = opening.elapsed();
    watch.stop();
    std::printf("10,000-entry phone folder: first grid frame after %lld ms; event loop blocked at most %lld ms\n",
                firstFrame, watch.longest);

    // Sorting it by type (its files are empty, so by size would keep the order).
    QTest::qWait(500);
    watch.start();
    const int framesBeforeSort = frames;
    state->chooseSort(int(EntrySort::type));
    if (!QTest::qWaitFor([&] { return frames > framesBeforeSort; }, 5000))
        qFatal("no frame after sorting");
    watch.stop();
    std::printf("sorted by type: event loop blocked at most %lld ms\n", watch.longest);

    // 2. Scrolling 2,000 pictures.
    state->back();
    state->goTo(cameraId, QStringLiteral("Pictures"));
    if (!QTest::qWaitFor([&] { return state->hereLoaded(); }, 30000))
        qFatal("the pictures did not load");
    QTest::qWait(500);
    QQuickItem* grid = nullptr;
    if (auto* folder = itemNamed(pane, QStringLiteral("folderEntries")))
        grid = itemNamed(folder, QStringLiteral("entryGrid"));
    if (!grid)
        qFatal("no grid on show");
    std::vector<double> work;
    QElapsedTimer frame;
    bool measuring = false;
    QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] { frame.start(); }, Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (measuring && frame.isValid())
                work.push_back(double(frame.nsecsElapsed()) / 1e6);
        },
        Qt::DirectConnection);
    const double bottom = grid->property("contentHeight").toDouble() - grid->height();
    QElapsedTimer run;
    QTimer scroller;
    scroller.setInterval(16);
    QObject::connect(&scroller, &QTimer::timeout, [&] {
        const double t = std::min(1.0, double(run.elapsed()) / (seconds * 1000.0));
        grid->setProperty("contentY", t * bottom);
    });
    measuring = true;
    watch.start();
    run.start();
    scroller.start();
    QTest::qWait(seconds * 1000 + 200);
    scroller.stop();
    watch.stop();
    measuring = false;
    std::printf("2,000 pictures scrolled top to bottom in %d s (%.0f px):\n", seconds, bottom);
    printFrames("frame (animate to swap)", work);
    std::printf("event loop blocked at most %lld ms; peak RSS %.0f MiB\n", watch.longest, peakRssMiB());
    phone.kill();
    phone.waitForFinished(2000);
    return 0;
}
