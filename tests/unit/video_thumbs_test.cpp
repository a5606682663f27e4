/*
 * Tests the video-preview channel. It covers how a requested size is clamped, how bad calls are
 * refused, and that grabs run off the calling thread while answers come back on it. It also covers
 * the cap on how many grabs run at once, and the process-wide slot that `VideoThumbs` asks
 * through. Each `VideoThumbsChannel` is built around a grabber taking a path and a size. An empty
 * byte array from the grabber becomes a `no_thumb` error. Tests that install a channel put
 * `nullptr` back, so later tests start with none installed.
 */
#include "core/files/thumbs.h"
#include "core/files/video_thumbnail_service.h"
#include "support/file_tree.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

using namespace dorvo;

// Registers the enum as a metatype, which `QTest::addColumn` needs before `badCalls_data` can hold
// a column of `ChannelReply::Kind`.
Q_DECLARE_METATYPE(dorvo::ChannelReply::Kind)

namespace {
// Holds the reply and the thread the callback ran on. `reply` stays empty when the wait timed out.
struct Call {
    std::optional<ChannelReply> reply;
    QThread* answeredOn = nullptr;
};

// Calls the channel and waits for the answer on this thread's event loop.
Call call(VideoThumbnailService& channel, const QString& method, const QVariant& arguments)
{
    // Shared so that a callback arriving after a timeout still writes into live memory rather than
    // a destroyed local.
    auto result = std::make_shared<Call>();
    channel.call(method, arguments, [result](ChannelReply reply) {
        result->reply = std::move(reply);
        result->answeredOn = QThread::currentThread();
    });
    // `qWaitFor` spins this thread's event loop for up to 20 s. On timeout the empty `Call` makes
    // the caller's `QVERIFY(done.reply)` fail instead of hanging.
    if (!QTest::qWaitFor([&] { return result->reply.has_value(); }, 20000))
        return {};
    return *result;
}

// The size key is only added when a size is given, so the default `QVariant()` exercises the
// absent case.
QVariantMap args(const QString& path, const QVariant& size = {})
{
    QVariantMap map{{QStringLiteral("path"), path}};
    if (size.isValid())
        map.insert(QStringLiteral("size"), size);
    return map;
}
} // namespace

class VideoThumbsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Absent or non-integer sizes fall back to 256, and integers are clamped to 64..512, so 10
    // gives 64, 4000 gives 512 and 300 stays. A `qint64` counts as an integer, while a double such
    // as 100.0 and the text "100" do not.
    void requestedSize_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QVariant() << 256;
        QTest::newRow("too small") << QVariant(10) << 64;
        QTest::newRow("too big") << QVariant(4000) << 512;
        QTest::newRow("in range") << QVariant(300) << 300;
        QTest::newRow("64-bit") << QVariant(qint64(128)) << 128;
        QTest::newRow("float ignored") << QVariant(100.0) << 256;
        QTest::newRow("text ignored") << QVariant(QStringLiteral("100")) << 256;
    }

    void requestedSize()
    {
        QFETCH(QVariant, size);
        QFETCH(int, expected);
        QCOMPARE(VideoThumbsChannel::requestedSize(args(QStringLiteral("/x"), size)), expected);
    }

    // A method other than "video" gets `notImplemented` with an empty code. Every malformed
    // argument shape for "video" gets `bad_args`.
    void badCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<ChannelReply::Kind>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("other method") << "image" << QVariant(args(QStringLiteral("/x"))) << ChannelReply::Kind::notImplemented << "";
        QTest::newRow("not a map") << "video" << QVariant(QStringLiteral("/x")) << ChannelReply::Kind::error << "bad_args";
        QTest::newRow("no path") << "video" << QVariant(QVariantMap{}) << ChannelReply::Kind::error << "bad_args";
        QTest::newRow("empty path") << "video" << QVariant(args(QString())) << ChannelReply::Kind::error << "bad_args";
        QTest::newRow("path not text") << "video" << QVariant(QVariantMap{{QStringLiteral("path"), 12}})
                                       << ChannelReply::Kind::error << "bad_args";
    }

    // Refused at once, without a worker and without asking the system.
    void badCalls()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(ChannelReply::Kind, kind);
        QFETCH(QString, code);
        // Counts grabber invocations; a refused call must leave it at 0.
        std::atomic<int> grabs = 0;
        VideoThumbsChannel channel([&grabs](const QString&, int) { ++grabs; return QByteArray("png"); });
        std::optional<ChannelReply> reply;
        channel.call(method, arguments, [&reply](ChannelReply r) { reply = r; });
        // Checked right after `call` returns, with no event loop spun, so refusals must be
        // answered synchronously inside `call`.
        QVERIFY(reply.has_value());
        QCOMPARE(reply->kind, kind);
        QCOMPARE(reply->code, code);
        // Every error row expects "Missing path", including the one whose arguments are not a map
        // at all.
        if (kind == ChannelReply::Kind::error)
            QCOMPARE(reply->message, QStringLiteral("Missing path"));
        QCOMPARE(grabs.load(), 0);
    }

    // The system's work runs off the calling thread; the answer comes back on it.
    void answersOnTheCallingThread()
    {
        // Atomic because the grabber writes from a pool thread while the test thread reads.
        std::atomic<QThread*> grabbedOn = nullptr;
        std::atomic<int> grabbedSize = 0;
        VideoThumbsChannel channel([&](const QString& path, int size) {
            grabbedOn = QThread::currentThread();
            grabbedSize = size;
            // Only `.mp4` paths get bytes; the empty array for anything else is what the channel
            // turns into `no_thumb`.
            return path.endsWith(QLatin1String(".mp4")) ? QByteArray("\x89PNG") : QByteArray();
        });
        auto done = call(channel, QStringLiteral("video"), args(QStringLiteral("/clips/a.mp4"), 4000));
        QVERIFY(done.reply);
        QCOMPARE(done.reply->kind, ChannelReply::Kind::success);
        QCOMPARE(done.reply->value, QByteArray("\x89PNG"));
        QCOMPARE(done.answeredOn, QThread::currentThread());
        QVERIFY(grabbedOn.load() != QThread::currentThread());
        // 4000 was requested and the grabber saw 512, so the clamp happens before grabbing.
        QCOMPARE(grabbedSize.load(), 512);

        const auto none = call(channel, QStringLiteral("video"), args(QStringLiteral("/clips/a.txt")));
        QVERIFY(none.reply);
        QCOMPARE(none.reply->kind, ChannelReply::Kind::error);
        QCOMPARE(none.reply->code, QStringLiteral("no_thumb"));
        QCOMPARE(none.reply->message, QStringLiteral("No preview for this video"));
    }

    // The system's own thumbnailer gives nothing for what is not a video.
    void systemGivesNoThumbForNonVideos()
    {
        QTemporaryDir dir;
        const auto text = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a video\n");
        file.close();
        VideoThumbsChannel channel(VideoThumbsChannel::systemGrabber());
        // Covers both an existing non-video file and a path that does not exist; the system
        // grabber gives `no_thumb` for each.
        for (const auto& path : {text, dir.filePath(QStringLiteral("missing.mp4"))}) {
            const auto done = call(channel, QStringLiteral("video"), args(path));
            QVERIFY(done.reply);
            QCOMPARE(done.reply->code, QStringLiteral("no_thumb"));
        }
    }

    // Video decodes that hang hold up other video previews only: they run on a pool of their own,
    // a few at a time, and the threads the rest of the program shares stay free.
    void previewsRunOnABoundedPoolOfTheirOwn()
    {
        // `running` is the number of grabs in progress, and `most` is the highest value `running`
        // has reached.
        std::atomic<int> running = 0;
        std::atomic<int> most = 0;
        std::atomic<bool> released = false;
        VideoThumbsChannel channel([&](const QString&, int) {
            const int now = ++running;
            // Raises `most` to `now` if it is higher. A failed `compare_exchange_weak` reloads
            // `seen`, so the loop ends once `most >= now`.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Each grab holds its slot for up to 2000 × 5 ms = 10 s, or until released.
            for (int i = 0; i < 2000 && !released; ++i)
                QThread::msleep(5);
            --running;
            return QByteArray("png");
        });
        int answered = 0;
        for (int i = 0; i < 5; ++i)
            channel.call(QStringLiteral("video"), args(QStringLiteral("/clips/%1.mp4").arg(i)),
                         [&answered](ChannelReply) { ++answered; });
        // Waits until exactly `grabSlots` grabs are busy at once.
        QTRY_COMPARE(running.load(), VideoThumbsChannel::grabSlots);
        // Gives any grab beyond the cap time to start, so that it would show up in `most`.
        QTest::qWait(100);
        QCOMPARE(most.load(), VideoThumbsChannel::grabSlots);
        // The global pool stays idle, so grabs never take threads the rest of the program shares.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        released = true;
        // Once released, the queued calls run too. `answered` needs no atomic because answers
        // arrive on this thread.
        QTRY_COMPARE(answered, 5);
    }

    // The program's video previews ask the channel the host installed, and nothing else.
    void videoThumbsAskTheInstalledChannel()
    {
        QTemporaryDir dir;
        const auto clip = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(testing::writeFile(clip, "video"));
        // With no channel installed, a request for a preview yields nothing.
        QVERIFY(!testing::awaitTask(VideoThumbs().of(clip, 300)));
        QString askedPath;
        int askedSize = 0;
        VideoThumbnailService::install(std::make_shared<VideoThumbsChannel>([&](const QString& path, int size) {
            askedPath = path;
            askedSize = size;
            return QByteArray("\x89PNG");
        }));
        VideoThumbs videos;
        QCOMPARE(testing::awaitTask(videos.of(clip, 300)), std::optional<QByteArray>("\x89PNG"));
        QCOMPARE(askedPath, clip);
        // 300 lies within 64..512, so it reaches the grabber unchanged.
        QCOMPARE(askedSize, 300);
        VideoThumbnailService::install(nullptr);
    }

    // `install` replaces the current channel, `instance()` returns the installed one's raw
    // pointer, and installing `nullptr` clears it.
    void serviceIsReplaceable()
    {
        auto first = std::make_shared<VideoThumbsChannel>([](const QString&, int) { return QByteArray(); });
        auto second = std::make_shared<VideoThumbsChannel>([](const QString&, int) { return QByteArray(); });
        VideoThumbnailService::install(first);
        QCOMPARE(VideoThumbnailService::instance(), first.get());
        VideoThumbnailService::install(second);
        QCOMPARE(VideoThumbnailService::instance(), second.get());
        VideoThumbnailService::install(nullptr);
        QCOMPARE(VideoThumbnailService::instance(), nullptr);
    }
};

// Uses a core application with no GUI, which is enough for event loops and threads.
QTEST_GUILESS_MAIN(VideoThumbsTest)
#include "video_thumbs_test.moc"
