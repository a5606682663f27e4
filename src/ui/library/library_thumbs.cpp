/*
 * Serves library previews to QML as an asynchronous image provider. sourceId packs a device id, an
 * entry and an edge into a base64url id, and requestImageResponse unpacks it along with an
 * optional "/r<rounding>" suffix. A ThumbResponse fetches the bytes on the main thread and decodes
 * them only when its texture is requested. shaped then crops the decoded picture to the requested
 * size around its centre and rounds its corners.
 */
#include "library_thumbs.h"

#include "follow_task.h"

#include "core/base/json_fields.h"
#include "core/controller/dorvo.h"
#include "core/files/library.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace dorvo {
namespace {
// One preview on its way. Lives on the UI thread, where the fetch completes; decodes when the
// loader thread asks for the texture.
class ThumbResponse : public QQuickImageResponse {
public:
    ThumbResponse(QString peerId, RemoteEntry entry, int edge, QSize requested, double rounding)
        : _requested(requested), _rounding(rounding)
    {
        // The response may be created on any thread. Moving it and queuing _start makes the fetch
        // begin, and `follow` report back, on the application's main thread.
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
        // Expanding keeps the aspect ratio while filling the request in both directions, so shaped
        // can crop without blank edges. Example: a 400×300 picture requested at 100×100 decodes at
        // 133×100.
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
            // A device that is gone finishes at once with no bytes, so the image fails instead of
            // waiting.
            _finish({}, QStringLiteral("no such device"));
            return;
        }
        // A fetch that yields no bytes and a fetch that throws both finish with "no preview".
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
    // Padding is dropped; requestImageResponse decodes the id with the same URL-safe alphabet.
    return QString::fromLatin1(QByteArray::fromStdString(id.dump()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QImage LibraryThumbs::shaped(QImage picture, QSize requested, double rounding)
{
    if (picture.isNull() || !requested.isValid())
        return picture;
    // The crop is centred and never larger than the picture. Example: a 133×100 picture with a
    // 100×100 request is cut starting at x = 16.
    const QSize size = requested.boundedTo(picture.size());
    picture = picture.copy(QRect(QPoint((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2), size));
    if (rounding <= 0)
        return picture;
    // Only the four corner squares change: each pixel there keeps the share of it that lies
    // inside the quarter circle (one sample at its middle, softened over a pixel).
    picture = std::move(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The radius is rounding times the width, capped at half of each side. Example: rounding 0.1
    // on 100×100 gives a radius of 10.
    const int radius = std::min({int(std::lround(rounding * size.width())), size.width() / 2, size.height() / 2});
    for (int dy = 0; dy < radius; ++dy) {
        for (int dx = 0; dx < radius; ++dx) {
            const double distance = std::hypot(radius - dx - 0.5, radius - dy - 0.5);
            // Coverage is 1 inside the arc and 0 beyond it, falling linearly across a one-pixel
            // band. With radius 10, the corner pixel's middle is hypot(9.5, 9.5) ≈ 13.4 from the
            // centre, so its coverage is 0 and it turns fully transparent.
            const double coverage = std::clamp(radius - distance + 0.5, 0.0, 1.0);
            if (coverage >= 1)
                continue;
            for (const QPoint at : {QPoint(dx, dy), QPoint(size.width() - 1 - dx, dy), QPoint(dx, size.height() - 1 - dy),
                                    QPoint(size.width() - 1 - dx, size.height() - 1 - dy)}) {
                // The premultiplied format lets all four channels be scaled by the same coverage,
                // and the same factor is applied to the matching pixel of each corner.
                auto* pixel = reinterpret_cast<QRgb*>(picture.scanLine(at.y())) + at.x();
                *pixel = qRgba(int(qRed(*pixel) * coverage), int(qGreen(*pixel) * coverage),
                               int(qBlue(*pixel) * coverage), int(qAlpha(*pixel) * coverage));
            }
        }
    }
    return picture;
}

QQuickImageResponse* LibraryThumbs::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    // The base64url of the id holds no "/": whatever follows one is the rounding.
    const auto cut = id.lastIndexOf(QLatin1Char('/'));
    // The suffix must start with "r"; anything else after the slash leaves rounding at 0. Example:
    // "…/r0.2" gives 0.2.
    const double rounding = cut >= 0 && id.mid(cut + 1).startsWith(QLatin1Char('r')) ? id.mid(cut + 2).toDouble() : 0;
    const QString entryId = cut >= 0 ? id.left(cut) : id;
    try {
        const auto json = Json::parse(QByteArray::fromBase64(entryId.toLatin1(), QByteArray::Base64UrlEncoding).toStdString());
        return new ThumbResponse(requireText(json, "device"), RemoteEntry::fromJson(json), int(requireInteger(json, "edge")),
                                 requestedSize, rounding);
    } catch (const std::exception&) {
        // A bad id still yields a response object, rather than letting an exception escape to the
        // image loader.
        return new ThumbResponse({}, {}, 0, requestedSize, 0); // finishes without a picture
    }
}

} // namespace dorvo
