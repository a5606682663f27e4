// Speed of the shared-folder service against the system's own tools, measured in the same run:
//   search   100,000 files in 5,000 folders, a rare query, against `find <tree> -iname '*qz*'`
//   list     one folder of 10,000 entries, against `ls -l`; and the longest time the event loop
//            waits while a listing runs (ticks of a 1 ms timer), against the listing's own time
//   thumbs   50 photos of 12 MP at 256 px, against `vipsthumbnail` with two threads
// Usage: pc_files_bench <work folder> [search|list|thumbs]...
// Trees and photos are generated once in the work folder and reused by later runs.

#include "core/files/pc_files.h"
#include "core/files/thumbs.h"
#include "core/files/shared_roots.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dorvo;

namespace {
constexpr int runs = 5;

// The best of several runs, in milliseconds: the least disturbed by the rest of the machine.
template<typename Work>
double best(Work work)
{
    // Starts far above any real time so the first run always replaces it; the result is the
    // minimum of the five runs.
    double fastest = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// Runs a program to its end with no timeout, its output discarded; each extra environment entry is
// split at its first '=', so VIPS_CONCURRENCY=2 sets VIPS_CONCURRENCY to 2. A failure is only
// printed, and its time still counts.
void runQuietly(const QString& program, const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    auto env = QProcessEnvironment::systemEnvironment();
    for (const auto& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
}

// Creates an empty file, or truncates one that exists; it is closed when the QFile leaves scope.
void touchFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// Ratio is ours over theirs, so below 1 means the service was faster: 30 ms against 20 ms prints
// 1.50. The flush shows each line at once when piped.
void report(const char* what, double ours, double theirs, const char* reference, const char* goal)
{
    std::printf("%-8s dorvo %9.1f ms   %-28s %9.1f ms   ratio %.2f   (goal %s)\n", what, ours, reference, theirs,
                ours / theirs, goal);
    std::fflush(stdout);
}

// roots is declared before files, so it is built first and already exists when files is given it.
struct Service {
    SharedRoots roots;
    PcFiles files;

    Service(const QString& work, const QString& shared)
        : files(roots, std::make_unique<Thumbnailer>(), [work] { return work + QStringLiteral("/inbox"); })
    {
        QDir().mkpath(work + QStringLiteral("/inbox"));
        roots.restore(true, QStringList{shared});
    }

    QString id(const QString& shared) const { return SharedRoots::placeIdOf(shared); }
};

void benchSearch(const QString& work)
{
    const QString tree = work + QStringLiteral("/tree");
    // The tree is kept between runs; the .complete marker is written last, so a generation cut
    // short is redone.
    if (!QFile::exists(tree + QStringLiteral("/.complete"))) {
        std::printf("generating 100,000 files in 5,000 folders...\n");
        std::fflush(stdout);
        // 50 top folders times 100 subfolders gives 5,000 folders, each with 20 files: 100,000
        // files.
        for (int top = 0; top < 50; ++top) {
            for (int sub = 0; sub < 100; ++sub) {
                const QString folder = QStringLiteral("%1/dir%2/sub%3").arg(tree).arg(top).arg(sub);
                QDir().mkpath(folder);
                for (int f = 0; f < 20; ++f)
                    touchFile(QStringLiteral("%1/file-%2-%3.txt").arg(folder).arg(sub).arg(f));
            }
        }
        // Five rare files land in dir0/sub0, dir10/sub20 up to dir40/sub80, all inside the
        // generated tree; only they contain qz.
        for (int i = 0; i < 5; ++i)
            touchFile(QStringLiteral("%1/dir%2/sub%3/rare-qz-%4.txt").arg(tree).arg(i * 10).arg(i * 20).arg(i));
        touchFile(tree + QStringLiteral("/.complete"));
    }
    Service service(work, tree);
    Json result;
    const auto walk = [&] { result = QCoro::waitFor(service.files.search(QStringLiteral("qz"))); };
    walk(); // warm the caches for both sides alike
    runQuietly(QStringLiteral("find"), {tree, QStringLiteral("-iname"), QStringLiteral("*qz*")});
    const double ours = best(walk);
    const double theirs =
        best([&] { runQuietly(QStringLiteral("find"), {tree, QStringLiteral("-iname"), QStringLiteral("*qz*")}); });
    std::printf("search   %zu results, complete %s\n", result["entries"].size(), result["complete"].dump().c_str());
    report("search", ours, theirs, "find -iname '*qz*'", "<= 1.5");
}

void benchList(const QString& work)
{
    const QString folder = work + QStringLiteral("/wide");
    // The marker sits beside the folder, not inside it, so it never shows up as one of the listed
    // entries.
    if (!QFile::exists(work + QStringLiteral("/wide.complete"))) {
        QDir().mkpath(folder);
        for (int i = 0; i < 10000; ++i) {
            // Every tenth index is a folder: 1,000 folders and 9,000 files, 10,000 entries in all.
            if (i % 10 == 0)
                QDir().mkpath(QStringLiteral("%1/folder-%2").arg(folder).arg(i));
            else
                touchFile(QStringLiteral("%1/Entry %2.dat").arg(folder).arg(i));
        }
        touchFile(work + QStringLiteral("/wide.complete"));
    }
    Service service(work, folder);
    const QString id = service.id(folder);
    size_t count = 0;
    const auto list = [&] {
        // Asks for the place's listing with an empty path and counts the entries of the reply.
        const auto json = QCoro::waitFor(service.files.list(id, QString()));
        count = json["entries"].size();
        [[maybe_unused]] const auto text = json.dump(); // the reply is written out too
    };
    list();
    const double ours = best(list);
    const double theirs = best([&] { runQuietly(QStringLiteral("ls"), {QStringLiteral("-l"), folder}); });
    std::printf("list     %zu entries\n", count);
    report("list", ours, theirs, "ls -l", "<= 2");

    // The listing runs on a worker: the loop keeps ticking meanwhile.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        const qint64 at = clock.nsecsElapsed();
        longest = std::max(longest, at - last);
        last = at;
    });
    clock.start();
    tick.start();
    // list() waits through QCoro::waitFor, which keeps running the event loop, so ticks fire
    // during the listing unless the loop is held up.
    list();
    tick.stop();
    // The stretch from the last tick to the end counts too, so a stall at the very end is not
    // missed.
    longest = std::max(longest, clock.nsecsElapsed() - last);
    // Longest gap over one listing's best time: 2 ms against 40 ms prints 0.05.
    report("stall", longest / 1e6, ours, "one listing", "well below 1");
}

void benchThumbs(const QString& work)
{
    const QString photos = work + QStringLiteral("/photos");
    if (!QFile::exists(work + QStringLiteral("/photos.complete"))) {
        std::printf("generating 50 photos of 12 MP...\n");
        std::fflush(stdout);
        QDir().mkpath(photos);
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 50; ++i) {
            // 4000 by 3000 is 12 million pixels; a gradient between two hues 180 degrees apart,
            // then 400 random rectangles under 300 px a side.
            QImage image(4000, 3000, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 4000, 3000);
            gradient.setColorAt(0, QColor::fromHsv(i * 7 % 360, 200, 220));
            gradient.setColorAt(1, QColor::fromHsv((i * 7 + 180) % 360, 180, 60));
            painter.fillRect(image.rect(), gradient);
            for (int s = 0; s < 400; ++s)
                painter.fillRect(int(random->bounded(4000)), int(random->bounded(3000)), int(random->bounded(300)),
                                 int(random->bounded(300)), QColor::fromRgb(random->generate()));
            painter.end();
            // Grain, as a camera gives: JPEG has real work to do.
            for (int y = 0; y < 3000; ++y) {
                // RGB32 keeps one QRgb per pixel; the XOR flips only the low three bits of each
                // colour channel, changing it by at most 7.
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < 4000; ++x)
                    line[x] ^= random->generate() & 0x070707;
            }
            image.save(QStringLiteral("%1/photo%2.jpg").arg(photos).arg(i, 2, 10, QLatin1Char('0')), "JPG", 90);
        }
        touchFile(work + QStringLiteral("/photos.complete"));
    }
    const QStringList files = QDir(photos).entryList({QStringLiteral("*.jpg")}, QDir::Files);
    // Each run decodes afresh: a new service, so an empty cache.
    const auto ours = best([&] {
        Thumbnailer thumbnailer;
        // All requests are started before any is awaited, so the thumbnailer may work on them
        // together; they are then awaited in order.
        std::vector<QCoro::Task<std::optional<QByteArray>>> requests;
        for (const auto& file : files)
            requests.push_back(thumbnailer.of(photos + u'/' + file, 256));
        for (auto& request : requests)
            QCoro::waitFor(request);
    });
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    // Without vipsthumbnail only the rate is printed: 50 photos in 2,500 ms gives 20.0 photos/s.
    if (vips.isEmpty()) {
        std::printf("thumbs   dorvo %.1f photos/s; vipsthumbnail is not installed\n", files.size() * 1000.0 / ours);
        return;
    }
    const QString out = work + QStringLiteral("/vips-out");
    QDir().mkpath(out);
    QStringList arguments{QStringLiteral("--size"), QStringLiteral("256"), QStringLiteral("-o"), out + QStringLiteral("/%s.png")};
    for (const auto& file : files)
        arguments << photos + u'/' + file;
    const double theirs = best([&] { runQuietly(vips, arguments, {QStringLiteral("VIPS_CONCURRENCY=2")}); });
    // Speed ratio is theirs over ours, the inverse of the time ratio report prints: 2,000 ms
    // against 2,500 ms gives 0.80 here and 1.25 there, both at the goal.
    std::printf("thumbs   dorvo %.1f photos/s, vipsthumbnail %.1f photos/s, speed ratio %.2f (goal >= 0.8)\n",
                files.size() * 1000.0 / ours, files.size() * 1000.0 / theirs, theirs / ours);
    report("thumbs", ours, theirs, "vipsthumbnail, 2 threads", "time <= 1.25");
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: pc_files_bench <work folder> [search|list|thumbs]...\n");
        return 2;
    }
    // The work folder is made absolute and created if missing; with no names after it all three
    // benches run.
    const QString work = QDir(arguments[1]).absolutePath();
    QDir().mkpath(work);
    QStringList which = arguments.mid(2);
    if (which.isEmpty())
        which = {QStringLiteral("search"), QStringLiteral("list"), QStringLiteral("thumbs")};
    // Names run in the order given, a repeated name runs again, and an unknown one is skipped
    // without a word.
    for (const auto& name : which) {
        if (name == u"search")
            benchSearch(work);
        else if (name == u"list")
            benchList(work);
        else if (name == u"thumbs")
            benchThumbs(work);
    }
    return 0;
}
