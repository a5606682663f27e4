#pragma once

#include "core/records/remote_entry.h"

#include <QQuickAsyncImageProvider>
#include <QString>

namespace dorvo {

// The previews of library entries for QML images, fetched through the Library of the entry's
// device (which keeps the thumbnail cache) and decoded on the image loader's thread.
// Sources are "image://librarythumb/" + `sourceId(…)`.
class LibraryThumbs : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "librarythumb";

    // The image id of an entry's preview at `edge` pixels on the device `peerId` ("" for this PC).
    static QString sourceId(const QString& peerId, const RemoteEntry& entry, int edge);

    // May be called on any thread: the fetch itself runs on the UI thread.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

} // namespace dorvo
