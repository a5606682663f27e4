#include "library_thumbs.h"

#include "follow_task.h"

#include "core/base/json_fields.h"
#include "core/controller/dorvo.h"
#include "core/files/library.h"

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QBuffer>

namespace dorvo {
namespace {
// One preview on its way. Lives on the UI thread, where the fetch completes; decodes when the
// loader thread asks for the texture.
class ThumbResponse : public QQuickImageResponse {
public:
    ThumbResponse(QString peerId, RemoteEntry entry, int edge, QSize requested, double rounding)
        : _requested(requested), _rounding(rounding)
    {
        moveToThread(QCoreApplication::instance()->thread());
        QMetaObject::invokeMethod(this, [this, peerId = std::move(peerId), entry = std::move(entry), edge] {
            _start(peerId, entry, edge);
        }, Qt::QueuedConnection);
    }

    QQuickTextureFactory* textureFactory() const override
    {
        QBuffer buffer;
        buffer.setData(_bytes);
        QImageReader reader(&buffer);
        if (_requested.isValid() && reader.size().isValid())
            reader.setScaledSize(reader.size().scaled(_requested, Qt::KeepAspectRatioByExpanding));
        return QQuickTextureFactory::textureFactoryForImage(LibraryThumbs::shaped(reader.read(), _requested, _rounding));
    }

    QString errorString() const override { return _error; }

private:
    void _start(const QString& peerId, const RemoteEntry& entry, int edge)
    {
        auto& controller = Dorvo::I();
        std::optional<Library> library;
        if (peerId.isEmpty()) {
            library.emplace(controller);
        } else if (const auto found = controller.peers().find(peerId); found != controller.peers().end()) {
            library.emplace(controller, found->second);
        }
        if (!library) {
            _finish({}, QStringLiteral("no such device"));
            return;
        }
        follow(
            this, library->preview(entry, edge),
            [this](std::optional<QByteArray> bytes) { _finish(bytes.value_or(QByteArray()), bytes ? QString() : QStringLiteral("no preview")); },
            [this](const std::exception_ptr&) { _finish({}, QStringLiteral("no preview")); });
    }

    void _finish(QByteArray bytes, QString error)
    {
        _bytes = std::move(bytes);
        _error = std::move(error);
        Q_EMIT finished();
    }

    QSize _requested;
    double _rounding;
    QByteArray _bytes;
    QString _error;
};
} // namespace

QString LibraryThumbs::sourceId(const QString& peerId, const RemoteEntry& entry, int edge)
{
    // Base64 keeps the id clear of the characters a URL would read on its own.
    Json id = entry.toJson();
    id["device"] = jsonText(peerId);
    id["edge"] = edge;
    return QString::fromLatin1(QByteArray::fromStdString(id.dump()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QImage LibraryThumbs::shaped(QImage picture, QSize requested, double rounding)
{
    if (picture.isNull() || !requested.isValid())
        return picture;
    const QSize size = requested.boundedTo(picture.size());
    picture = picture.copy(QRect(QPoint((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2), size));
    if (rounding <= 0)
        return picture;
    QImage rounded(size, QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(picture);
    const double radius = rounding * size.width();
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    return rounded;
}

QQuickImageResponse* LibraryThumbs::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    // The base64url of the id holds no "/": whatever follows one is the rounding.
    const auto cut = id.lastIndexOf(QLatin1Char('/'));
    const double rounding = cut >= 0 && id.mid(cut + 1).startsWith(QLatin1Char('r')) ? id.mid(cut + 2).toDouble() : 0;
    const QString entryId = cut >= 0 ? id.left(cut) : id;
    try {
        const auto json = Json::parse(QByteArray::fromBase64(entryId.toLatin1(), QByteArray::Base64UrlEncoding).toStdString());
        return new ThumbResponse(requireText(json, "device"), RemoteEntry::fromJson(json), int(requireInteger(json, "edge")),
                                 requestedSize, rounding);
    } catch (const std::exception&) {
        return new ThumbResponse({}, {}, 0, requestedSize, 0); // finishes without a picture
    }
}

} // namespace dorvo
