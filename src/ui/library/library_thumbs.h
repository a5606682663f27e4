#pragma once

#include "core/records/remote_entry.h"

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>

namespace dorvo {

// The previews of library entries for QML images, fetched through the Library of the entry's
// device (which keeps the thumbnail cache) and decoded on the image loader's thread.
// Sources are "image://librarythumb/" + `sourceId(…)`, optionally followed by "/r" and the
// corner radius as a fraction of the picture's width: such a preview comes cropped to the
// requested size with its corners cut round (a QML clip is square, and the software renderer
// has no shader to round one).
class LibraryThumbs : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "librarythumb";

    // The image id of an entry's preview at `edge` pixels on the device `peerId` ("" for this PC).
    static QString sourceId(const QString& peerId, const RemoteEntry& entry, int edge);

    // The decoded preview cropped to the middle of `requested` and, for a rounding above 0,
    // transparent outside a rounded rectangle of radius rounding × width. Pure; any thread.
    static QImage shaped(QImage picture, QSize requested, double rounding);

    // May be called on any thread: the fetch itself runs on the UI thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

} // namespace dorvo
