/*
 * Prepares each QML engine: fonts and style once per process, then the import path and the
 * thumbnail provider for each engine.
 */
#include "engine_setup.h"

#include "desktop/assets.h"
#include "ui/library/library_thumbs.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace dorvo {

void prepareQmlEngine(QQmlEngine& engine)
{
    // The static initialiser runs once per process, however many engines are prepared.
    static const bool fontsLoaded = [] {
        loadFonts();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(fontsLoaded);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Skips adding the provider when this engine already has one under that id.
    if (!engine.imageProvider(QLatin1String(LibraryThumbs::providerId)))
        engine.addImageProvider(QLatin1String(LibraryThumbs::providerId), new LibraryThumbs);
}

QUrl rootViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Dorvo/DorvoApp.qml"));
}

} // namespace dorvo
