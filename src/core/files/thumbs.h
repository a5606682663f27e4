#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <coroutine>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <utility>

class QFileInfo;

namespace dorvo {

// Whether the name has a picture extension this program previews.
bool canThumbnail(const QString& pathOrName);
// Whether the name has a video extension.
bool isVideoPath(const QString& pathOrName);
bool canPreview(const QString& pathOrName);

// The cache key of a preview: the file's full path, size and modification time, and the edge.
QString thumbKey(const QFileInfo& file, int size);

// Picture previews as PNG bytes, decoded straight to the preview's size, at most two at a time,
// with the most recently used 400 kept in memory.
class Thumbnailer : public QObject {
    Q_OBJECT

public:
    static constexpr int cacheLimit = 400;
    static constexpr int renderSlots = 2;
    static constexpr qint64 largestFile = 80LL * 1024 * 1024;
    // The most a decoder may hold for one picture. JPEG decodes straight to about the preview's
    // size; the other formats Qt reads decode the whole picture and scale afterwards.
    static constexpr qint64 decodeBudget = 64LL * 1024 * 1024;

    explicit Thumbnailer(QObject* parent = nullptr);
    ~Thumbnailer() override;

    // The preview of the picture at `path` whose longer side is `size` (never enlarged); none
    // for anything that is not a readable picture of at most 80 MiB.
    QCoro::Task<std::optional<QByteArray>> of(QString path, int size);

    // Decodes at the target size and encodes the first frame as PNG. Blocks; throws
    // std::runtime_error when the bytes cannot be decoded, or when decoding would take more
    // than `decodeBudget`. None when the encoder gives nothing.
    static std::optional<QByteArray> _render(const QByteArray& encoded, int size);
    // The bytes the decoder of `format` holds for a picture of `full` size read at `target`.
    static qint64 _decodeBytes(const QByteArray& format, QSize full, QSize target);

    // Waits for one of the render slots; waiters are let in first come, first served.
    auto _acquire()
    {
        struct Slot {
            Thumbnailer* owner;
            bool await_ready() const noexcept
            {
                if (owner->_running >= renderSlots)
                    return false;
                ++owner->_running;
                return true;
            }
            void await_suspend(std::coroutine_handle<> waiter) { owner->_waiters.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Slot{this};
    }
    // Hands the slot to the first waiter, or frees it.
    void _release();

    // How many pictures were decoded, and how many decodes run now (for tests).
    int renders() const { return _renders; }
    int running() const { return _running; }
    int waiting() const { return int(_waiters.size()); }
    int cached() const { return int(_order.size()); }

private:
    void _remember(const QString& key, const QByteArray& png);

    std::list<std::pair<QString, QByteArray>> _order; // least recently used first
    QHash<QString, std::list<std::pair<QString, QByteArray>>::iterator> _byKey;
    int _running = 0;
    int _renders = 0;
    std::deque<std::coroutine_handle<>> _waiters;
    QThreadPool _decoders;
};

// Gives the PNG bytes of one frame of a video at about `size` pixels; empty bytes (or an
// error) when there is none. The program's host provides one; see channelVideoFrames().
using VideoFrameSource = std::function<QCoro::Task<QByteArray>(QString path, int size)>;

// Frames from the host's "dorvo/thumbs" channel (VideoThumbnailService), method "video"; none
// while the host has installed no channel.
VideoFrameSource channelVideoFrames();

// Video previews for the whole program: the 80 newest kept, and the videos that gave no frame
// remembered so that they are not asked for again during this run.
class VideoThumbs {
public:
    static constexpr int cacheLimit = 80;

    explicit VideoThumbs(VideoFrameSource source = channelVideoFrames());

    static VideoThumbs& I();
    // The host installs its frame source once it can serve it.
    void setSource(VideoFrameSource source) { _source = std::move(source); }

    QCoro::Task<std::optional<QByteArray>> of(QString path, int size);

    int asked() const { return _asked; }
    int cached() const { return int(_order.size()); }

private:
    VideoFrameSource _source;
    std::deque<QString> _order; // oldest first
    QHash<QString, QByteArray> _cache;
    QSet<QString> _misses;
    int _asked = 0;
};

} // namespace dorvo
