#include "core/files/video_thumbnail_service.h"

#include "core/base/log.h"
#include "platform/platform.h"

#include <QThread>

#include <algorithm>

namespace dorvo {
namespace {
std::shared_ptr<VideoThumbnailService>& installed()
{
    static std::shared_ptr<VideoThumbnailService> service;
    return service;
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

    // The worker keeps its bytes in `png`; its end is signalled to this object's thread, where the
    // reply goes out. Once this object is gone the call stays unanswered: nobody is left to answer.
    auto png = std::make_shared<QByteArray>();
    auto* worker = QThread::create([grab = _grab, path, size, png] {
        try {
            *png = grab(path, size);
        } catch (...) {
            png->clear();
        }
    });
    connect(worker, &QThread::finished, this, [png, reply] {
        reply(png->isEmpty() ? noThumb() : ChannelReply::success(*png));
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    if (!worker->isRunning() && !worker->isFinished()) {
        logLine(QStringLiteral("Dorvo: no thread for a video preview"));
        delete worker;
        reply(noThumb());
    }
}

VideoThumbsChannel::Grabber VideoThumbsChannel::systemGrabber()
{
    return [](const QString& path, int size) {
        const auto png = platform::videoThumbnailPng(path.toStdString(), size);
        return QByteArray(png.data(), qsizetype(png.size()));
    };
}

} // namespace dorvo
