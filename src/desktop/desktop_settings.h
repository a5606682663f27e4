#pragma once

#include "core/records/places.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dorvo {

// The user's choices for the desktop program, kept in settings.json in the application-support
// folder, and the folders this PC shares. Every change notifies through `changed()`.
// Only QtCore: the shared-folder service of the core reads it too.
class DesktopSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool closeToTray READ closeToTray WRITE setCloseToTray NOTIFY changed)
    Q_PROPERTY(bool startHidden READ startHidden WRITE setStartHidden NOTIFY changed)
    Q_PROPERTY(bool startWithWindows READ startWithWindows WRITE setStartWithWindows NOTIFY changed)
    Q_PROPERTY(bool proView READ proView WRITE setProView NOTIFY changed)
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

    bool closeToTray() const { return _closeToTray; }
    bool startHidden() const { return _startHidden; }
    // The program starts at sign-in (the name is the user's word for it on every system).
    bool startWithWindows() const { return _startWithWindows; }
    bool proView() const { return _proView; }
    bool browse() const { return _browse; }

    // The shared folders: the user's list, or the default folders while there is none.
    QStringList folders() const;
    // The shared places for the folders that exist now, in list order.
    std::vector<SharedRoot> roots() const;

    void setCloseToTray(bool value);
    void setStartHidden(bool value);
    void setBrowseEnabled(bool value);
    void setProView(bool value);
    // Registers or removes the autostart entry, then reads back what the system will do.
    void setStartWithWindows(bool value);

    // Adds a folder unless it is already shared; from then on the list is kept explicitly.
    Q_INVOKABLE void addFolder(const QString& path);
    // Drops every entry that is the same folder.
    Q_INVOKABLE void removeFolder(const QString& path);

    // The place id of a folder: 12 hex digits of the SHA-1 of its canonical path.
    static QString placeIdOf(const QString& path);
    // Whether two paths name the same folder (case-insensitive on Windows only).
    static bool sameFolder(const QString& a, const QString& b);

    // The name a shared folder is shown under.
    QString _labelOf(const QString& path) const;

Q_SIGNALS:
    void changed();

private:
    struct KnownFolder {
        QString path;
        QString label;
    };

    const std::vector<KnownFolder>& _knownFolders() const;
    QStringList _defaults() const;
    void _save();
    void _tryWrite(bool enable);
    void _store(QStringList folders);

    QString _dataDir;
    std::optional<QString> _file;
    bool _closeToTray = true;
    bool _startHidden = true;
    bool _startWithWindows = false;
    bool _proView = false;
    bool _browse = true;
    std::optional<QStringList> _folders;
    mutable std::optional<std::vector<KnownFolder>> _known;
};

} // namespace dorvo
