#pragma once

#include "desktop/more_apps.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The maker's other apps for the screens, from the process-wide MoreApps. Each entry of `apps`
// is a map: name, tagline, icon (address or ""), color (ARGB, 0 for none), play, web.
class MoreAppsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MoreApps)
    QML_SINGLETON
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    explicit MoreAppsQml(QObject* parent = nullptr);

    QVariantList apps() const;
    bool loading() const { return _feed.loading(); }

    // See MoreApps::refresh; nothing to wait for.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    MoreApps& _feed;
};

} // namespace dorvo
