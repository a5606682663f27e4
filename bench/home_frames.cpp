// Frame times of the home screen while a send runs, three tickets are in the air and 40 landed
// files are listed: offscreen, Qt Quick's software renderer, the basic render loop. A fake phone
// over HTTPS on loopback is paired, sends the 40 files first, then receives a large file while
// drops of three files each keep three tickets flying.
//
// Usage: home_frames [seconds]. Prints the figures; nothing is asserted.

#include "frame_figures.h"

#include "core/controller/dorvo.h"
#include "core/transfers/send_sources.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/screens.h"
#include "support/settle.h"
#include "ui/engine_setup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// Sizes the file by resizing it, writing no content; a failed open or resize aborts the whole
// bench.
QString makeFile(const QTemporaryDir& folder, const QString& name, qint64 size)
{
    const auto path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("could not make %s", qPrintable(path));
    return path;
}
} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication below, which reads them at startup: offscreen window, software scene
    // graph, rendering on the GUI thread.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QSG_RENDER_LOOP", "basic");
    QApplication app(argc, argv);
    // A non-number gives 0 from atoi and is raised to 1; no argument means 8 seconds.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;

    QTemporaryDir data, files;
    seedIdentity(data.path());
    DesktopSettings::configureInstance(data.path());
    Dorvo::configureInstance(testConfig(data.path()));
    QCoro::waitFor(Dorvo::I().start());
    FakePhone phone;
    QCoro::waitFor(phone.start());
    if (const auto paired = settle(phone.pair(Dorvo::I().pairingCode())); paired.error)
        qFatal("pairing failed: %s", paired.describe().constData());

    QStringList landed;
    // Forty 2 KiB files go from phone to PC and must be done within 60 s, so they are listed
    // before the window opens.
    for (int i = 0; i < 40; ++i)
        landed << makeFile(files, QStringLiteral("photo %1.jpg").arg(i), 2048);
    const auto received = phone.controller().send(phone.pc(), sourcesFromPaths(landed));
    if (!QTest::qWaitFor([&] { return received->state == TransferState::done; }, 60000))
        qFatal("the 40 files did not land");

    QQuickView view;
    prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1240, 780);
    view.setSource(rootViewUrl());
    view.show();
    QTest::qWait(1500);

    const auto phoneOnPc = Dorvo::I().peers().at(phone.me().id);
    // 4 << 30 is 4 GiB; the shift is done on qint64 since on int it would overflow.
    const auto big = makeFile(files, QStringLiteral("film.mkv"), qint64(4) << 30); // sparse
    const auto sending = Dorvo::I().send(phoneOnPc, sourcesFromPaths({big}));
    const QStringList tickets{makeFile(files, QStringLiteral("a.txt"), 10), makeFile(files, QStringLiteral("b.txt"), 10),
                              makeFile(files, QStringLiteral("c.txt"), 10)};
    QTimer launches;
    // Every 300 ms the same three files are dropped at one window point, while earlier drops may
    // still be in flight.
    QObject::connect(&launches, &QTimer::timeout, &view, [&] { dropFiles(view, tickets, QPoint(700, 400)); });
    launches.start(300);

    std::vector<double> work, intervals;
    QElapsedTimer frame, sinceSwap;
    bool measuring = false;
    // Direct connections start and stop the clock at the moment the window emits, not when a
    // queued call is later handled.
    QObject::connect(&view, &QQuickWindow::afterAnimating, &view, [&] { frame.start(); }, Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (!measuring || !frame.isValid())
                return;
            work.push_back(double(frame.nsecsElapsed()) / 1e6);
            // The first counted swap has no earlier one, so intervals holds one value fewer than
            // work.
            if (sinceSwap.isValid())
                intervals.push_back(double(sinceSwap.nsecsElapsed()) / 1e6);
            sinceSwap.start();
        },
        Qt::DirectConnection);

    QTest::qWait(1000); // the first launch is in the air
    measuring = true;
    QElapsedTimer run;
    run.start();
    // Ends at the time limit or once the send is done or failed; the 50 ms waits keep the event
    // loop, and so frames and drops, running.
    while (run.elapsed() < seconds * 1000 && sending->state != TransferState::done && sending->state != TransferState::failed)
        QTest::qWait(50);
    measuring = false;
    launches.stop();

    std::printf("home screen, %lld ms measured, send %s at %.0f %%\n", run.elapsed(),
                sending->state == TransferState::sending ? "running" : "ended", sending->progress() * 100);
    printFrames("frame (animate to swap)", work);
    printFrames("time between frames", intervals);
    // The loop then runs 300 ms more so the cancellation is handled before exit.
    Dorvo::I().cancel(sending);
    QTest::qWait(300);
    return 0;
}
