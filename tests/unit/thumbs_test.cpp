/*
 * Drives the preview pipeline the way a request does: PcFiles::thumbnail on a shared place hands
 * pictures to a Thumbnailer and videos to a VideoThumbs, each with its own cache. init builds a
 * fresh shared folder and registers it as the only place. It also gives VideoThumbs a fake frame
 * source whose calls and answer the test controls. The tests cover which names can be previewed,
 * how the asked edge is clamped, when a picture is decoded again, refusals and their status codes,
 * the decode budget, both caches' eviction order, the two render slots, and real frames from
 * ffmpeg when it is installed.
 */
#include "core/files/pc_files.h"
#include "core/files/thumbs.h"
#include "core/files/shared_roots.h"
#include "core/files/video_thumbnail_service.h"
#include "support/file_tree.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace Qt::StringLiterals;

namespace {
// The yellow top-left quarter keeps the picture from being one flat colour, so a changed base
// colour gives different bytes. The parent folder is created first because QImage::save does not
// create folders.
bool savePicture(const QString& path, QSize size, QColor color = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::yellow);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path);
}

QSize sizeOf(const QByteArray& png)
{
    QImage image;
    // An invalid QSize marks bytes that are not a PNG, which fails any size comparison.
    return image.loadFromData(png, "PNG") ? image.size() : QSize();
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Success only on a normal exit with code 0 within 60 seconds.
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Changes the modification time the way a new save does.
void touch(const QString& path, qint64 secondsLater)
{
    QFile file(path);
    // setFileTime needs an open file, and opening it for reading and writing leaves the contents
    // as they are.
    file.open(QIODevice::ReadWrite);
    file.setFileTime(QFileInfo(path).lastModified().addSecs(secondsLater), QFileDevice::FileModificationTime);
}
} // namespace

class ThumbsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _tmp;
    std::unique_ptr<SharedRoots> _settings;
    std::unique_ptr<PcFiles> _files;
    std::unique_ptr<VideoThumbs> _videos;
    // Points into the Thumbnailer that _files owns once init moves it in, so it is valid only
    // while _files lives.
    Thumbnailer* _thumbnailer = nullptr;
    QString _share;
    // Each call to the fake frame source, as a path and an edge.
    QList<std::pair<QString, int>> _videoCalls;
    // What the fake source returns, where an empty answer stands for a video with no frame.
    QByteArray _videoAnswer;

    QString shared(const QString& relative) const { return _tmp->filePath(u"share/"_s + relative); }

    QByteArray thumbnail(const QString& path, int size)
    {
        return awaitTask(_files->thumbnail(_share, path, size));
    }

private Q_SLOTS:
    void init()
    {
        _tmp = std::make_unique<QTemporaryDir>();
        QDir().mkpath(_tmp->filePath(u"share"_s));
        QDir().mkpath(_tmp->filePath(u"inbox"_s));
        _settings = std::make_unique<SharedRoots>();
        // Only the share folder is a place. _share is its id, the first argument of every
        // thumbnail() call.
        _settings->restore(true, QStringList{_tmp->filePath(u"share"_s)});
        _share = SharedRoots::placeIdOf(_tmp->filePath(u"share"_s));
        _videoCalls.clear();
        _videoAnswer.clear();
        // The fake source ignores the file and returns a copy of _videoAnswer as it stands at the
        // time of the call.
        _videos = std::make_unique<VideoThumbs>([this](QString path, int size) -> QCoro::Task<QByteArray> {
            _videoCalls.append({path, size});
            co_return QByteArray(_videoAnswer);
        });
        auto thumbnailer = std::make_unique<Thumbnailer>();
        _thumbnailer = thumbnailer.get();
        _files = std::make_unique<PcFiles>(*_settings, std::move(thumbnailer),
                                           [this] { return _tmp->filePath(u"inbox"_s); }, _videos.get());
    }

    void cleanup()
    {
        // PcFiles holds a reference to _settings and a pointer to _videos, so it goes first. The
        // temporary dir goes last, after everything that uses its paths.
        _files.reset();
        _videos.reset();
        _settings.reset();
        _tmp.reset();
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("video");
        QTest::newRow("jpg") << "photo.JPG" << true << false;
        QTest::newRow("jpeg") << "a/b/photo.jpeg" << true << false;
        for (const char* e : {"png", "gif", "webp", "bmp"})
            QTest::addRow("%s", e) << (u"x."_s + QLatin1String(e)) << true << false;
        for (const char* e : {"mp4", "MOV", "mkv", "webm", "avi", "m4v", "3gp", "wmv"})
            QTest::addRow("%s", e) << (u"clip."_s + QLatin1String(e)) << false << true;
        // The name must end in a known extension after its last dot, with case ignored as JPG and
        // MOV show. heic is neither kind, and a dot in a folder name or before another extension
        // does not count.
        QTest::newRow("heic") << "photo.heic" << false << false;
        QTest::newRow("no extension") << "png" << false << false;
        QTest::newRow("dot in a folder name") << "shots.png/readme" << false << false;
        QTest::newRow("extension not last") << "photo.jpg.txt" << false << false;
    }

    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QFETCH(bool, video);
        QCOMPARE(canThumbnail(name), picture);
        QCOMPARE(isVideoPath(name), video);
        QCOMPARE(canPreview(name), picture || video);
    }

    void edges_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QSize>("preview");
        // The longer side takes the asked edge and the shorter side is scaled and rounded: 200 *
        // 256 / 300 = 170.7 gives 171.
        QTest::newRow("landscape") << QSize(300, 200) << 256 << QSize(256, 171);
        QTest::newRow("portrait") << QSize(200, 300) << 256 << QSize(171, 256);
        // Asked edges are held to 64..2048. 10 becomes 64, so 300x200 gives 64x43, and 5000
        // becomes 2048, so 3000x1500 gives 2048x1024.
        QTest::newRow("too small an edge") << QSize(300, 200) << 10 << QSize(64, 43);
        QTest::newRow("too large an edge") << QSize(3000, 1500) << 5000 << QSize(2048, 1024);
        // A picture smaller than the edge keeps its own size.
        QTest::newRow("never enlarged") << QSize(100, 50) << 256 << QSize(100, 50);
        QTest::newRow("square") << QSize(500, 500) << 128 << QSize(128, 128);
    }

    void edges()
    {
        QFETCH(QSize, picture);
        QFETCH(int, asked);
        QFETCH(QSize, preview);
        // PNG and JPEG must give the same preview size.
        for (const char* name : {"p.png", "p.jpg"}) {
            QVERIFY(savePicture(shared(QLatin1String(name)), picture));
            QCOMPARE(sizeOf(thumbnail(QLatin1String(name), asked)), preview);
        }
    }

    void decodedOnceUntilTheFileChanges()
    {
        QVERIFY(savePicture(shared(u"pic.png"_s), {300, 200}));
        const QByteArray first = thumbnail(u"pic.png"_s, 256);
        // renders() counts decodes, and cache hits leave it unchanged.
        QCOMPARE(_thumbnailer->renders(), 1);
        QCOMPARE(thumbnail(u"pic.png"_s, 256), first);
        QCOMPARE(thumbnail(u"pic.png"_s, 256), first);
        QCOMPARE(_thumbnailer->renders(), 1);
        QVERIFY(savePicture(shared(u"pic.png"_s), {300, 200}, Qt::red));
        // Moving the time 5 s ahead makes the new save count as a change even if it landed within
        // the same second.
        touch(shared(u"pic.png"_s), 5);
        QVERIFY(thumbnail(u"pic.png"_s, 256) != first);
        QCOMPARE(_thumbnailer->renders(), 2);
        // A new edge is a new cache key, so the same file renders again.
        thumbnail(u"pic.png"_s, 128);
        QCOMPARE(_thumbnailer->renders(), 3);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::newRow("heic") << "photo.heic" << "No preview for this file";
        QTest::newRow("not a picture inside") << "fake.png" << "No preview for this file";
        QTest::newRow("folder with a picture name") << "folder.jpg" << "No preview for this file";
        QTest::newRow("larger than 80 MiB") << "huge.png" << "No preview for this file";
        QTest::newRow("missing") << "none.png" << "That file is gone";
        QTest::newRow("the place itself") << "" << "Shared folders themselves can't be changed";
    }

    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QVERIFY(writeFile(shared(u"photo.heic"_s), "heic"));
        QVERIFY(writeFile(shared(u"fake.png"_s), "not a picture"));
        QDir().mkpath(shared(u"folder.jpg"_s));
        QFile huge(shared(u"huge.png"_s));
        // resize makes a file of largestFile + 1 bytes without writing them; one byte over the
        // limit is enough to be refused.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(Thumbnailer::largestFile + 1));
        huge.close();
        QCOMPARE(refusalText([&] { thumbnail(path, 256); }), text);
        // The status is 400 for the place itself (an empty path), 404 for a missing file, and 415
        // for every other refusal.
        QCOMPARE(refusalOf([&] { thumbnail(path, 256); }), path.isEmpty() ? 400 : path == u"none.png"_s ? 404 : 415);
    }

    // A picture whose decoder would hold more than the budget is refused before decoding; JPEG
    // decodes at the preview's size, so its budget is measured there.
    void decodeBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("previewed");
        QTest::newRow("PNG within") << u"inside.png"_s << QSize(4000, 4000) << true;
        QTest::newRow("PNG beyond") << u"beyond.png"_s << QSize(4200, 4200) << false;
        QTest::newRow("BMP beyond") << u"beyond.bmp"_s << QSize(4200, 4200) << false;
        QTest::newRow("JPEG of that size") << u"beyond.jpg"_s << QSize(4200, 4200) << true;
    }

    void decodeBudget()
    {
        QFETCH(QString, name);
        QFETCH(QSize, picture);
        QFETCH(bool, previewed);
        // Only the pixel size matters here. The image is released before the request so the test
        // itself does not hold the pixels.
        QImage image(picture, QImage::Format_Indexed8);
        image.setColorTable({qRgb(0, 80, 90), qRgb(250, 220, 0)});
        image.fill(0);
        QVERIFY(image.save(shared(name)));
        image = QImage();
        if (previewed) {
            // A 4000 square at edge 256 gives 256x256, and so does the 4200 JPEG.
            QCOMPARE(sizeOf(thumbnail(name, 256)), QSize(256, 256));
        } else {
            QCOMPARE(refusalOf([&] { thumbnail(name, 256); }), 415);
            QCOMPARE(_thumbnailer->renders(), 1); // tried once, refused before any decoding
        }
    }

    void leastRecentlyUsedOut()
    {
        QVERIFY(savePicture(shared(u"tiny.png"_s), {8, 8}));
        const QString path = shared(u"tiny.png"_s);
        // The edge is part of the key: 400 edges fill the cache.
        for (int edge = 1; edge <= Thumbnailer::cacheLimit; ++edge)
            QVERIFY(awaitTask(_thumbnailer->of(path, edge)));
        QCOMPARE(_thumbnailer->cached(), 400);
        QCOMPARE(_thumbnailer->renders(), 400);
        QVERIFY(awaitTask(_thumbnailer->of(path, 1))); // used again: now the newest
        // Edge 401 is new and the cache is full, so the least recently used entry goes: edge 2,
        // since edge 1 was just used.
        QVERIFY(awaitTask(_thumbnailer->of(path, 401)));
        QCOMPARE(_thumbnailer->cached(), 400);
        QCOMPARE(_thumbnailer->renders(), 401);
        // Edge 1 survived, so no render happens.
        QVERIFY(awaitTask(_thumbnailer->of(path, 1)));
        QCOMPARE(_thumbnailer->renders(), 401);
        QVERIFY(awaitTask(_thumbnailer->of(path, 2))); // the least recently used went
        QCOMPARE(_thumbnailer->renders(), 402);
    }

    void twoRenderSlotsFirstComeFirstServed()
    {
        Thumbnailer thumbnailer;
        QList<int> order;
        std::vector<QCoro::Task<>> waiters;
        for (int i = 0; i < 5; ++i) {
            waiters.push_back([](Thumbnailer& t, QList<int>& log, int me) -> QCoro::Task<> {
                // _acquire resumes at once while fewer than two slots are taken, and later callers
                // wait in arrival order.
                co_await t._acquire();
                log << me;
            }(thumbnailer, order, i));
        }
        // Callers 0 and 1 ran synchronously, before any release.
        QCOMPARE(order, (QList<int>{0, 1}));
        QCOMPARE(thumbnailer.running(), 2);
        QCOMPARE(thumbnailer.waiting(), 3);
        for (int next = 2; next < 5; ++next) {
            // Each release passes its slot to the oldest waiter, so running stays 2 and order
            // grows by the next index. QTRY_COMPARE lets the event loop resume that waiter.
            thumbnailer._release();
            QTRY_COMPARE(order.size(), next + 1);
            QCOMPARE(order.last(), next);
            QCOMPARE(thumbnailer.running(), 2);
        }
        // Two releases for the last two holders empty both slots.
        thumbnailer._release();
        thumbnailer._release();
        QCOMPARE(thumbnailer.running(), 0);
        QCOMPARE(thumbnailer.waiting(), 0);
    }

    void fiveRequestsAtOnce()
    {
        // The slots' order is the test above; here every request must come back, whatever the timing
        // (a render can finish before its request even waits for it).
        for (int i = 0; i < 5; ++i)
            QVERIFY(savePicture(shared(u"p%1.png"_s.arg(i)), {400, 300}));
        std::vector<QCoro::Task<std::optional<QByteArray>>> requests;
        for (int i = 0; i < 5; ++i)
            requests.push_back(_thumbnailer->of(shared(u"p%1.png"_s.arg(i)), 100));
        // Never more than two renders run at once, even with five requests.
        QVERIFY(_thumbnailer->running() <= 2);
        for (auto& request : requests)
            QCOMPARE(sizeOf(*awaitTask(std::move(request))), QSize(100, 75));
        QCOMPARE(_thumbnailer->running(), 0);
        QCOMPARE(_thumbnailer->renders(), 5);
    }

    void firstFrameOfAnAnimation()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        // Red for the first frames, then blue.
        QVERIFY(run(ffmpeg, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=red:s=40x30:d=0.3:r=10"_s,
                             u"-f"_s, u"lavfi"_s, u"-i"_s, u"color=blue:s=40x30:d=0.3:r=10"_s, u"-filter_complex"_s,
                             u"[0][1]concat=n=2:v=1"_s, shared(u"anim.gif"_s)}));
        // The GIF is 40x30 at 10 frames per second, with each colour lasting 0.3 s, and the
        // preview is read back as a PNG.
        QImage frame;
        QVERIFY(frame.loadFromData(thumbnail(u"anim.gif"_s, 256), "PNG"));
        // 40x30 is under the edge of 256, so the frame keeps its size.
        QCOMPARE(frame.size(), QSize(40, 30));
        const QColor middle = frame.pixelColor(20, 15);
        // A red middle pixel shows the first frame was taken. The loose limits allow for colour
        // shifts from the GIF palette.
        QVERIFY2(middle.red() > 200 && middle.blue() < 60, qPrintable(middle.name()));
    }

    // ---- Videos ----

    void videosThroughTheFrameSource()
    {
        QVERIFY(writeFile(shared(u"clip.mp4"_s), "video"));
        QVERIFY(writeFile(shared(u"broken.mkv"_s), "video"));
        _videoAnswer = "PNG bytes";
        // The fake answer comes back as it is, and edge 5000 is held to 512.
        QCOMPARE(thumbnail(u"clip.mp4"_s, 5000), QByteArray("PNG bytes"));
        QCOMPARE(thumbnail(u"clip.mp4"_s, 5000), QByteArray("PNG bytes"));
        thumbnail(u"clip.mp4"_s, 10);
        // Two calls for three requests: the repeat at 5000 was a cache hit, and edge 10, held to
        // 64, was new.
        QCOMPARE(_videoCalls.size(), 2);
        QCOMPARE(_videoCalls[0].first, shared(u"clip.mp4"_s));
        QCOMPARE(_videoCalls[0].second, 512);
        QCOMPARE(_videoCalls[1].second, 64);

        // No frame: asked once, refused at once afterwards.
        _videoAnswer.clear();
        QCOMPARE(refusalOf([&] { thumbnail(u"broken.mkv"_s, 256); }), 415);
        QCOMPARE(refusalOf([&] { thumbnail(u"broken.mkv"_s, 256); }), 415);
        // The missing frame is remembered, so the second refusal did not call the source again.
        QCOMPARE(_videoCalls.size(), 3);
        // A new save is a new video.
        touch(shared(u"broken.mkv"_s), 5);
        QCOMPARE(refusalOf([&] { thumbnail(u"broken.mkv"_s, 256); }), 415);
        // Once the modification time moves, the file is asked for again.
        QCOMPARE(_videoCalls.size(), 4);
    }

    void videoCacheDropsTheOldest()
    {
        QVERIFY(writeFile(shared(u"clip.mp4"_s), "video"));
        const QString path = shared(u"clip.mp4"_s);
        _videoAnswer = "PNG";
        // Fills the video cache with edges 1 to 80, its cacheLimit.
        for (int edge = 1; edge <= VideoThumbs::cacheLimit; ++edge)
            QVERIFY(awaitTask(_videos->of(path, edge)));
        QVERIFY(awaitTask(_videos->of(path, 1))); // a hit does not make it newer
        // With the cache full, edge 81 pushes out the oldest entry, edge 1, despite the hit just
        // before.
        QVERIFY(awaitTask(_videos->of(path, 81)));
        QCOMPARE(_videos->cached(), 80);
        QCOMPARE(_videos->asked(), 81);
        // Edge 2 is still cached, so nothing is asked.
        QVERIFY(awaitTask(_videos->of(path, 2)));
        QCOMPARE(_videos->asked(), 81);
        // Edge 1 was dropped, so it is asked for again.
        QVERIFY(awaitTask(_videos->of(path, 1)));
        QCOMPARE(_videos->asked(), 82);
    }

    void realVideoFrame()
    {
        const QString ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is not installed");
        const QString clip = shared(u"clip.mp4"_s);
        QVERIFY(run(ffmpeg, {u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                             u"testsrc=duration=1:size=320x240:rate=10"_s, u"-pix_fmt"_s, u"yuv420p"_s, clip}));
        // Frames come through the host's channel, as in the program.
        QVERIFY(!awaitTask(VideoThumbs().of(clip, 128)));
        // Before this install a VideoThumbs gives no frame. Here a channel around the system
        // grabber is installed as the service.
        VideoThumbnailService::install(std::make_shared<VideoThumbsChannel>(VideoThumbsChannel::systemGrabber()));
        VideoThumbs videos;
        const auto png = awaitTask(videos.of(clip, 128));
        QVERIFY(png);
        // 320x240 at edge 128 gives 128x96.
        QCOMPARE(sizeOf(*png), QSize(128, 96));
        QVERIFY(writeFile(shared(u"fake.mp4"_s), "not a video"));
        QVERIFY(!awaitTask(videos.of(shared(u"fake.mp4"_s), 128)));
        QVERIFY(!awaitTask(videos.of(shared(u"fake.mp4"_s), 128)));
        // Two asks: the clip once and fake.mp4 once, whose failure is remembered.
        QCOMPARE(videos.asked(), 2);
        // The same clamp as with the fake source: 5000 becomes 512, giving 512x384, and 1 becomes
        // 64, giving 64x48.
        QCOMPARE(sizeOf(awaitTask(videos.of(clip, 5000)).value_or(QByteArray())), QSize(512, 384));
        QCOMPARE(sizeOf(awaitTask(videos.of(clip, 1)).value_or(QByteArray())), QSize(64, 48));
        // A name with accents, a dash and a non-Latin character must still reach the grabber.
        const QString named = shared(u"Été à Zürich — 夏.mp4"_s);
        QVERIFY(QFile::copy(clip, named));
        QCOMPARE(sizeOf(awaitTask(videos.of(named, 128)).value_or(QByteArray())), QSize(128, 96));
        // The service is global, so it is removed here and later tests again run without it.
        VideoThumbnailService::install(nullptr);
    }
};

QTEST_GUILESS_MAIN(ThumbsTest)
#include "thumbs_test.moc"
