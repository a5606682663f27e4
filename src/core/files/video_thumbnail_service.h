#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dorvo {

// The answer to one call on a method channel.
struct ChannelReply {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QByteArray value;  // success
    QString code;      // error
    QString message;   // error

    static ChannelReply success(QByteArray bytes) { return {Kind::success, std::move(bytes), {}, {}}; }
    static ChannelReply failure(QString errorCode, QString text)
    {
        return {Kind::error, {}, std::move(errorCode), std::move(text)};
    }
    static ChannelReply notImplemented() { return {}; }
};

// The host's video-thumbnail channel, "dorvo/thumbs". Method "video" with a map holding "path"
// (required) and "size" (integer, optional) answers PNG bytes, or the errors "bad_args" and
// "no_thumb". The reply is always delivered on the thread that made the call.
class VideoThumbnailService {
public:
    static constexpr auto channelName = "dorvo/thumbs";

    virtual ~VideoThumbnailService() = default;
    virtual void call(const QString& method, const QVariant& arguments, std::function<void(ChannelReply)> reply) = 0;

    // The service the host registered; null when it offers none.
    static VideoThumbnailService* instance();
    // Registering again replaces the earlier service.
    static void install(std::shared_ptr<VideoThumbnailService> service);
};

// The host's implementation: checks the call, runs the system's work on a small pool of its own
// (a video whose decoding hangs holds up other previews only, never landings or listings) and
// replies on the thread that owns this object.
class VideoThumbsChannel : public QObject, public VideoThumbnailService {
    Q_OBJECT

public:
    // Gives the PNG bytes of a video's thumbnail at about `size` pixels, or nothing. Runs on a
    // worker thread.
    using Grabber = std::function<QByteArray(const QString& path, int size)>;

    static constexpr int defaultSize = 256;
    static constexpr int minimumSize = 64;
    static constexpr int maximumSize = 512;
    // Videos decoded at the same time; further calls wait their turn.
    static constexpr int grabSlots = 2;

    explicit VideoThumbsChannel(Grabber grab, QObject* parent = nullptr);

    void call(const QString& method, const QVariant& arguments, std::function<void(ChannelReply)> reply) override;

    // The size a call asks for: 256 unless "size" is an integer, clamped to 64..512.
    static int requestedSize(const QVariantMap& arguments);

    // The system's own thumbnails (libffmpegthumbnailer on Linux, the shell on Windows).
    static Grabber systemGrabber();

private:
    Grabber _grab;
};

} // namespace dorvo
