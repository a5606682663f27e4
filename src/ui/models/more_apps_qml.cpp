/*
 * Wraps the process-wide MoreApps feed for QML. The feed's changed signal is forwarded as this
 * object's changed, so `apps` and `loading` are read again. `apps` builds a fresh list of maps
 * from the feed on each read.
 */
#include "more_apps_qml.h"

#include "core/base/detached.h"

#include <QVariantMap>

namespace dorvo {

MoreAppsQml::MoreAppsQml(QObject* parent) : QObject(parent), _feed(MoreApps::I())
{
    connect(&_feed, &MoreApps::changed, this, &MoreAppsQml::changed);
}

QVariantList MoreAppsQml::apps() const
{
    QVariantList list;
    for (const auto& app : _feed.apps()) {
        // Missing optional fields become an empty text or 0, so each map has all six keys.
        list << QVariantMap{{QStringLiteral("name"), app.name},
                            {QStringLiteral("tagline"), app.tagline},
                            {QStringLiteral("icon"), app.icon.value_or(QString())},
                            {QStringLiteral("color"), app.color.value_or(0u)},
                            {QStringLiteral("play"), app.play.value_or(QString())},
                            {QStringLiteral("web"), app.web.value_or(QString())}};
    }
    return list;
}

void MoreAppsQml::refresh()
{
    startDetached(_feed.refresh());
}

} // namespace dorvo
