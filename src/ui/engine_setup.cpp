#include "engine_setup.h"

#include "desktop/assets.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace dorvo {

void prepareQmlEngine(QQmlEngine& engine)
{
    static const bool fontsLoaded = [] {
        loadFonts();
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(fontsLoaded);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QUrl rootViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Dorvo/DorvoApp.qml"));
}

} // namespace dorvo
