#pragma once

#include "core/files/shared_roots.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dorvo {

// The user's choices for the desktop program, kept in settings.json in the application-support
// folder together with the shared folders, which it hands to its `SharedRoots`. Every change,
// of either, is saved and notifies through `changed()`.
class DesktopSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY changed)
    Q_PROPERTY(bool startHidden READ startHidden WRITE setStartHidden NOTIFY changed)
    Q_PROPERTY(bool startWithWindows READ startWithWindows WRITE setStartWithWindows NOTIFY changed)
    Q_PROPERTY(bool proView READ proView WRITE setProView NOTIFY changed)
    Q_PROPERTY(bool autoUpdateChecks READ autoUpdateChecks WRITE setAutoUpdateChecks NOTIFY changed)
    Q_PROPERTY(bool browse READ browse WRITE setBrowseEnabled NOTIFY changed)
    Q_PROPERTY(QStringList folders READ folders NOTIFY changed)

public:
    // `dataDir` holds settings.json; empty means the per-user application-support folder.
    explicit DesktopSettings(QString dataDir = {}, QObject* parent = nullptr);

    // The process-wide settings for the entry and the screens, created on first use in the
    // folder given to configureInstance.
    static DesktopSettings& I();
    static void configureInstance(QString dataDir);

    // Reads settings.json and the autostart state. Never fails: what cannot be read keeps its
    // default. An autostart entry left by a copy in another place is pointed at this program.
    void load();

    // The renderer asked for in settings.json of `dataDir` ("renderer": "software" or "opengl";
    // set by hand, kept by every save), read before any window exists; empty when none.
    static QString storedRenderer(const QString& dataDir);

    // The file `name` in the folder of settings.json for `dataDir`; none without an
    // application-support folder.
    static std::optional<QString> fileIn(const QString& dataDir, const QString& name);

    bool closeToTray() const { return _closeToTray; }
    bool startHidden() const { return _startHidden; }
    // The program starts at sign-in (the name is the user's word for it on every system).
    bool startWithWindows() const { return _startWithWindows; }
    bool proView() const { return _proView; }
    // The program looks for updates on its own. On unless set; a build for a distribution,
    // whose package manager updates the program, has it off unless set.
    bool autoUpdateChecks() const { return _autoUpdateChecks; }
    static bool autoUpdateChecksByDefault();
    bool browse() const { return _shared.browse(); }
    QStringList folders() const { return _shared.folders(); }

    // The shared folders and the browse switch, read by the shared-folder service.
    SharedRoots& sharedRoots() { return _shared; }

    void setCloseToTray(bool value);
    void setStartHidden(bool value);
    void setBrowseEnabled(bool value);
    void setProView(bool value);
    void setAutoUpdateChecks(bool value);
    // Registers or removes the autostart entry, then reads back what the system will do.
    void setStartWithWindows(bool value);

    // See SharedRoots.
    Q_INVOKABLE bool addFolder(const QString& path) { return _shared.addFolder(path); }
    Q_INVOKABLE void removeFolder(const QString& path) { _shared.removeFolder(path); }

Q_SIGNALS:
    void changed();

private:
    void _save();
    void _tryWrite(bool enable);
    void _sharedChanged();

    QString _dataDir;
    std::optional<QString> _file;
    bool _closeToTray = true;
    bool _startHidden = true;
    bool _startWithWindows = false;
    bool _proView = false;
    bool _autoUpdateChecks = autoUpdateChecksByDefault();
    QString _renderer;
    SharedRoots _shared;
    bool _loading = false;
};

} // namespace dorvo
