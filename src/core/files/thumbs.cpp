/*
 * Decides by extension which files get previews, builds cache keys from path, size, modification
 * time and edge, and makes picture and video previews. Thumbnailer checks its least-recently-used
 * cache, takes one of its render slots (a first-come queue of coroutine handles), decodes on its
 * own thread pool through readAndRender and _render, then releases the slot and caches the PNG.
 * VideoThumbs asks a VideoFrameSource, by default one that calls the installed
 * VideoThumbnailService through ChannelCall, caches frames in the order they arrived and remembers
 * keys that gave none.
 */
#include "core/files/thumbs.h"

#include "core/files/video_thumbnail_service.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <stdexcept>

namespace dorvo {
namespace {
QString extensionOf(const QString& pathOrName)
{
    // Either separator counts; with neither, slash is -1. "a.b/c" has no extension because its dot
    // lies before the slash, while "photo.JPG" gives ".jpg".
    const auto slash = std::max(pathOrName.lastIndexOf(QLatin1Char('/')), pathOrName.lastIndexOf(QLatin1Char('\\')));
    const auto dot = pathOrName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? pathOrName.mid(dot).toLower() : QString();
}

bool hasExtension(const QString& pathOrName, std::initializer_list<QLatin1String> extensions)
{
    const QString extension = extensionOf(pathOrName);
    return !extension.isEmpty()
        && std::any_of(extensions.begin(), extensions.end(), [&](QLatin1String e) { return extension == e; });
}

// The size to decode to: the longer side becomes `edge`, and nothing is enlarged.
QSize targetSize(QSize picture, int edge)
{
    // 4000x3000 at edge 256 gives 256x192; 1000x3000 at edge 300 gives 100x300; 100x50 at edge 256
    // stays 100x50. The max with 1 keeps a 10000x10 picture at 100x1 rather than 100x0.
    if (picture.width() < picture.height()) {
        const int height = std::min(edge, picture.height());
        return {std::max(1, qRound(double(picture.width()) * height / picture.height())), height};
    }
    const int width = std::min(edge, picture.width());
    return {width, std::max(1, qRound(double(picture.height()) * width / picture.width()))};
}

std::optional<QByteArray> readAndRender(const QString& path, int size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit shows that the file has grown beyond it without reading all
    // of it.
    const QByteArray encoded = file.read(Thumbnailer::largestFile + 1);
    if (encoded.size() > Thumbnailer::largestFile)
        return std::nullopt; // grew since its size was read
    try {
        // Runs on a decoder thread, so every decoding error becomes none here instead of leaving
        // the thread.
        return Thumbnailer::_render(encoded, size);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
} // namespace

bool canThumbnail(const QString& pathOrName)
{
    return hasExtension(pathOrName, {QLatin1String(".jpg"), QLatin1String(".jpeg"), QLatin1String(".png"),
                                     QLatin1String(".gif"), QLatin1String(".webp"), QLatin1String(".bmp")});
}

bool isVideoPath(const QString& pathOrName)
{
    return hasExtension(pathOrName, {QLatin1String(".mp4"), QLatin1String(".mov"), QLatin1String(".mkv"),
                                     QLatin1String(".webm"), QLatin1String(".avi"), QLatin1String(".m4v"),
                                     QLatin1String(".3gp"), QLatin1String(".wmv")});
}

bool canPreview(const QString& pathOrName)
{
    return canThumbnail(pathOrName) || isVideoPath(pathOrName);
}

QString thumbKey(const QFileInfo& file, int size)
{
    // Size and modification time are part of the key, so a changed file gets a new entry and its
    // old one ages out of the cache.
    return file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|')
        + QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') + QString::number(size);
}

// ---- Pictures ----

Thumbnailer::Thumbnailer(QObject* parent) : QObject(parent)
{
    _decoders.setMaxThreadCount(renderSlots);
}

Thumbnailer::~Thumbnailer()
{
    _decoders.waitForDone();
}

QCoro::Task<std::optional<QByteArray>> Thumbnailer::of(QString path, int size)
{
    const QFileInfo info(path);
    // Checked before any slot is taken; readAndRender checks the size again when it reads.
    if (!info.isFile() || info.size() > largestFile)
        co_return std::nullopt;
    const QString key = thumbKey(info, size);
    if (const auto found = _byKey.find(key); found != _byKey.end()) {
        // A hit becomes the most recently used entry.
        _order.splice(_order.end(), _order, *found);
        // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
        co_return QByteArray(found.value()->second);
    }
    // Takes a free slot at once, or queues this coroutine until _release hands one over.
    co_await _acquire();
    ++_renders;
    auto render = QtConcurrent::run(&_decoders, readAndRender, path, size);
    const auto png = co_await render;
    _release();
    // A failed render is not cached, so the next call for the key decodes again.
    if (png)
        _remember(key, *png);
    co_return png;
}

std::optional<QByteArray> Thumbnailer::_render(const QByteArray& encoded, int size)
{
    QBuffer input;
    input.setData(encoded);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Without a size neither the scaled target nor the decode budget can be worked out.
    if (!full.isValid() || full.isEmpty())
        throw std::runtime_error("cannot tell the picture's size: " + reader.errorString().toStdString());
    const QSize target = targetSize(full, size);
    // An 8000x6000 JPEG at edge 256 needs about 3 MB (1000x750 at 4 bytes), while the same PNG
    // needs 192,000,000 bytes and is refused.
    if (_decodeBytes(reader.format(), full, target) > decodeBudget)
        throw std::runtime_error("the picture is too large to decode");
    reader.setScaledSize(target);
    QImage frame = reader.read();
    if (frame.isNull())
        throw std::runtime_error("cannot decode the picture: " + reader.errorString().toStdString());
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "png");
    // An encoder that writes nothing gives none, not an exception.
    if (!writer.write(frame) || png.isEmpty())
        return std::nullopt;
    return png;
}

qint64 Thumbnailer::_decodeBytes(const QByteArray& format, QSize full, QSize target)
{
    // Four bytes per pixel; (w+7)/8 rounds the eighth-scale size up.
    const auto bytes = [](qint64 width, qint64 height) { return width * height * 4; };
    // libjpeg scales by up to 1/8 while decoding; Qt asks it for the smallest step that is not
    // below the target and scales the rest.
    if (format == "jpeg" || format == "jpg")
        return std::max(bytes(target.width(), target.height()), bytes((full.width() + 7) / 8, (full.height() + 7) / 8));
    return bytes(full.width(), full.height());
}

void Thumbnailer::_release()
{
    if (_waiters.empty()) {
        --_running;
        return;
    }
    // The slot goes straight to the longest waiter, resumed from the event loop rather than
    // from inside the caller's own continuation.
    const auto next = _waiters.front();
    _waiters.pop_front();
    // _running is not decremented here, because the slot passes to the resumed waiter.
    QTimer::singleShot(0, this, [next] { next.resume(); });
}

void Thumbnailer::_remember(const QString& key, const QByteArray& png)
{
    if (const auto found = _byKey.find(key); found != _byKey.end()) {
        _order.erase(*found);
        _byKey.erase(found);
    }
    _order.emplace_back(key, png);
    _byKey.insert(key, std::prev(_order.end()));
    // Evicts least recently used entries until at most cacheLimit remain.
    while (int(_order.size()) > cacheLimit) {
        _byKey.remove(_order.front().first);
        _order.pop_front();
    }
}

// ---- Videos ----

namespace {
// Waits for the channel's reply to one call. The reply comes on this thread, later or at once.
struct ChannelCall {
    VideoThumbnailService& service;
    QVariantMap arguments;
    // Shared with the reply callback, which keeps its own copy of the pointer while it writes.
    std::shared_ptr<QByteArray> png = std::make_shared<QByteArray>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // A failed reply leaves the bytes empty; the waiter is resumed either way.
        service.call(QStringLiteral("video"), arguments, [png = png, waiter](ChannelReply reply) {
            if (reply.kind == ChannelReply::Kind::success)
                *png = std::move(reply.value);
            waiter.resume();
        });
    }
    QByteArray await_resume() const { return *png; }
};
} // namespace

VideoFrameSource channelVideoFrames()
{
    return [](QString path, int size) -> QCoro::Task<QByteArray> {
        auto* service = VideoThumbnailService::instance();
        // Empty bytes make VideoThumbs::of remember the key as a miss for the rest of the run.
        if (!service)
            co_return QByteArray();
        ChannelCall call{*service, QVariantMap{{QStringLiteral("path"), path}, {QStringLiteral("size"), size}}};
        co_return co_await call;
    };
}

VideoThumbs::VideoThumbs(VideoFrameSource source) : _source(std::move(source)) {}

VideoThumbs& VideoThumbs::I()
{
    static VideoThumbs instance;
    return instance;
}

QCoro::Task<std::optional<QByteArray>> VideoThumbs::of(QString path, int size)
{
    const QFileInfo info(path);
    if (!info.exists())
        co_return std::nullopt;
    const QString key = thumbKey(info, size);
    // A hit does not reorder, so eviction goes by the order frames were first stored.
    if (const auto found = _cache.constFind(key); found != _cache.constEnd())
        co_return QByteArray(found.value());
    if (_misses.contains(key) || !_source)
        co_return std::nullopt;
    ++_asked;
    QByteArray png;
    try {
        auto frame = _source(path, size);
        png = co_await frame;
    } catch (...) {
        png.clear();
    }
    if (png.isEmpty()) {
        _misses.insert(key);
        co_return std::nullopt;
    }
    // Another call for the same key may have stored its frame while this one awaited.
    if (!_cache.contains(key)) {
        _cache.insert(key, png);
        _order.push_back(key);
        while (int(_order.size()) > cacheLimit) {
            _cache.remove(_order.front());
            _order.pop_front();
        }
    }
    co_return png;
}

} // namespace dorvo
