// Listing a phone folder of many entries through the library, with the phone in a process of its
// own so that only this PC's side holds up this event loop. Reports the time from asking to
// having the entries, the longest stretch the event loop was blocked meanwhile and how many
// stretches passed 50 ms, against reading the same folder straight from disk in this process.
// Usage: library_listing [entries] [runs]      (defaults: 10000 entries, 5 runs)
// The program runs itself with --phone FOLDER CODE as the phone.

#include "core/controller/dorvo.h"
#include "core/files/library.h"
#include "support/browsing.h"
#include "support/phone_process.h"

#include <QCoreApplication>
#include <QCoro/QCoroProcess>
#include <QCoro/QCoroTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
constexpr qint64 blockLimitMs = 50;

// The longest gap between ticks of a 1 ms timer, and how many gaps passed the limit.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        connect(&_timer, &QTimer::timeout, this, [this] { _tick(); });
    }
    void start()
    {
        longestMs = 0;
        overLimit = 0;
        _clock.start();
        _timer.start();
    }
    void stop()
    {
        _tick();
        _timer.stop();
    }
    qint64 longestMs = 0;
    int overLimit = 0;

private:
    void _tick()
    {
        const auto gap = _clock.restart();
        longestMs = std::max(longestMs, gap);
        if (gap > blockLimitMs)
            ++overLimit;
    }
    QTimer _timer;
    QElapsedTimer _clock;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QCoro::Task<int> runPc(int count, int runs)
{
    QTemporaryDir data;
    QTemporaryDir phoneFolder;
    const auto big = phoneFolder.filePath(QStringLiteral("big"));
    QDir().mkpath(big);
    for (int i = 0; i < count; ++i)
        writeFile(big + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')), QByteArray());

    seedIdentity(data.path());
    Dorvo pc(testConfig(data.path()));
    co_await pc.start();
    PhoneProcess phoneProcess;
    auto starting = startPhoneProcess(phoneProcess, pc, phoneFolder.path());
    if (!co_await starting)
        co_return 1;
    const Library phone(pc, pc.peers().begin()->second);
    const auto place = SharedRoots::placeIdOf(phoneFolder.path());

    LoopWatch watch;
    std::vector<double> remoteMs;
    std::vector<double> diskMs;
    qint64 longestMs = 0;
    int overLimit = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        watch.start();
        clock.start();
        const auto entries = co_await phone.list(place, QStringLiteral("big"));
        remoteMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        watch.stop();
        longestMs = std::max(longestMs, watch.longestMs);
        overLimit += watch.overLimit;
        if (int(entries.size()) != count) {
            std::fprintf(stderr, "listed %zu entries, expected %d\n", entries.size(), count);
            co_return 1;
        }

        clock.restart();
        int seen = 0;
        for (QDirIterator it(big, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext(); it.next())
            seen += it.fileInfo().isFile() ? 1 : 0;
        diskMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    const auto remote = median(remoteMs);
    const auto disk = median(diskMs);
    std::printf("phone folder of %d entries, %d runs (medians)\n", count, runs);
    std::printf("  listed through the library over HTTPS: %.1f ms\n", remote);
    std::printf("  reference, the same folder read from disk here: %.1f ms (ratio %.1f)\n", disk, remote / disk);
    std::printf("  longest event-loop block while listing: %lld ms; blocks over %lld ms: %d\n",
                static_cast<long long>(longestMs), static_cast<long long>(blockLimitMs), overLimit);
    co_return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto args = app.arguments();
    if (const auto phoneEnded = runIfPhone(args))
        return *phoneEnded;
    const int count = args.size() > 1 ? args[1].toInt() : 10000;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    if (count <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: library_listing [entries] [runs]\n");
        return 2;
    }
    return QCoro::waitFor(runPc(count, runs));
}
