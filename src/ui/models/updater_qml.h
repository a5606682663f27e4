#pragma once

#include "desktop/updater.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The process-wide updater for the screens: its phase by name, the status line, the release on
// offer and the three things a person can ask of it.
class UpdaterQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Updater)
    QML_SINGLETON
    // "idle", "checking", "upToDate", "available", "downloading", "verifying", "launching", "failed"
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool showBanner READ showBanner NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The release on offer; "" while there is none.
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString firstNote READ firstNote NOTIFY changed)
    // Whether `install` downloads the release on offer; otherwise it opens the download page.
    Q_PROPERTY(bool canInstall READ canInstall NOTIFY changed)

public:
    explicit UpdaterQml(QObject* parent = nullptr);

    QString phase() const;
    QString status() const { return updateStatus(_updater); }
    bool showBanner() const { return _updater.showBanner(); }
    double progress() const { return _updater.progress(); }
    QString version() const;
    QString firstNote() const;
    bool canInstall() const { return _updater.canInstall(); }

    Q_INVOKABLE void check();
    Q_INVOKABLE void install();
    Q_INVOKABLE void snooze() { _updater.snooze(); }

Q_SIGNALS:
    void changed();

private:
    Updater& _updater;
};

} // namespace dorvo
