#pragma once

#include "core/base/clock.h"
#include "core/records/places.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace dorvo {

// The folders this PC shares and whether paired phones may browse them: the user's list, or the
// default user folders while there is none. Every change notifies through `changed()`; the owner
// of the settings file saves it then. Use it from the thread that owns it.
class SharedRoots : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool browse READ browse WRITE setBrowseEnabled NOTIFY changed)
    Q_PROPERTY(QStringList folders READ folders NOTIFY changed)

public:
    // How long the shared places found on disk are trusted before they are looked at again.
    static constexpr std::chrono::seconds placesLifetime{2};

    explicit SharedRoots(QObject* parent = nullptr);

    bool browse() const { return _browse; }
    // The shared folders: the user's list, or the default folders while there is none.
    QStringList folders() const;
    // The user's own list; none while the defaults apply.
    const std::optional<QStringList>& chosenFolders() const { return _folders; }
    // The shared places for the folders that exist, in list order, one per place id. Read from
    // disk at most once per `placesLifetime`, and afresh after every change.
    std::vector<SharedRoot> roots() const;

    // Takes the values read from the settings file; notifies.
    void restore(bool browse, std::optional<QStringList> folders);
    void setBrowseEnabled(bool value);
    // Adds a folder unless it is already shared (false then, and nothing changes); from then on
    // the list is kept explicitly.
    Q_INVOKABLE bool addFolder(const QString& path);
    // What the user is told when the folder chosen is shared already.
    static QString sharedAlreadyText() { return QStringLiteral("That folder is shared already"); }
    // Drops every entry that is the same folder.
    Q_INVOKABLE void removeFolder(const QString& path);

    // The place id of a folder: 12 hex digits of the SHA-1 of its canonical path.
    static QString placeIdOf(const QString& path);
    // Whether two paths name the same folder (case-insensitive on Windows only).
    static bool sameFolder(const QString& a, const QString& b);

    // The name a shared folder is shown under.
    QString _labelOf(const QString& path) const;
    // The user folders the system names, without the home folder itself and without repeats.
    QStringList _defaults() const;

Q_SIGNALS:
    void changed();

private:
    struct KnownFolder {
        QString path;
        QString label;
    };

    const std::vector<KnownFolder>& _knownFolders() const;
    void _store(QStringList folders);
    void _changed();

    bool _browse = true;
    std::optional<QStringList> _folders;
    mutable std::optional<std::vector<KnownFolder>> _known;
    mutable std::optional<std::vector<SharedRoot>> _places;
    mutable Time _placesRead{};
};

} // namespace dorvo
