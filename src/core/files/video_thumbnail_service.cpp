#include "core/files/video_thumbnail_service.h"

#include "platform/platform.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace dorvo {
namespace {
std::shared_ptr<VideoThumbnailService>& installed()
{
    static std::shared_ptr<VideoThumbnailService> service;
    return service;
}

// The threads that make video previews, for every channel of the process. Never destroyed: a
// decode that hangs must not hold up the end of the program.
QThreadPool& grabbers()
{
    static auto* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(VideoThumbsChannel::grabSlots);
        return made;
    }();
    return *pool;
}

ChannelReply noThumb()
{
    return ChannelReply::failure(QStringLiteral("no_thumb"), QStringLiteral("No preview for this video"));
}
} // namespace

VideoThumbnailService* VideoThumbnailService::instance()
{
    return installed().get();
}

void VideoThumbnailService::install(std::shared_ptr<VideoThumbnailService> service)
{
    installed() = std::move(service);
}

VideoThumbsChannel::VideoThumbsChannel(Grabber grab, QObject* parent)
    : QObject(parent)
    , _grab(std::move(grab))
{
}

int VideoThumbsChannel::requestedSize(const QVariantMap& arguments)
{
    int size = defaultSize;
    const auto value = arguments.value(QStringLiteral("size"));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        size = int(quint32(value.toULongLong())); // the low 32 bits, as the channel's codec gives them
        break;
    default:
        break;
    }
    return std::clamp(size, minimumSize, maximumSize);
}

void VideoThumbsChannel::call(const QString& method, const QVariant& arguments,
                              std::function<void(ChannelReply)> reply)
{
    if (method != QLatin1String("video")) {
        reply(ChannelReply::notImplemented());
        return;
    }
    const auto map = arguments.toMap();
    const auto pathValue = map.value(QStringLiteral("path"));
    if (arguments.typeId() != QMetaType::QVariantMap || pathValue.typeId() != QMetaType::QString
        || pathValue.toString().isEmpty()) {
        reply(ChannelReply::failure(QStringLiteral("bad_args"), QStringLiteral("Missing path")));
        return;
    }
    const auto path = pathValue.toString();
    const auto size = requestedSize(map);

    // The watcher belongs to this object: once it is gone the call stays unanswered, as nobody
    // is left to answer.
    auto* done = new QFutureWatcher<QByteArray>(this);
    connect(done, &QFutureWatcher<QByteArray>::finished, this, [done, reply] {
        const QByteArray png = done->result();
        done->deleteLater();
        reply(png.isEmpty() ? noThumb() : ChannelReply::success(png));
    });
    done->setFuture(QtConcurrent::run(&grabbers(), [grab = _grab, path, size] {
        try {
            return grab(path, size);
        } catch (...) {
            return QByteArray();
        }
    }));
}

VideoThumbsChannel::Grabber VideoThumbsChannel::systemGrabber()
{
    return [](const QString& path, int size) {
        // UTF-8, which the Windows half turns into UTF-16 for the shell: any name works.
        const auto png = platform::videoThumbnailPng(path.toStdString(), size);
        return QByteArray(png.data(), qsizetype(png.size()));
    };
}

} // namespace dorvo
