#include "core/files/shared_roots.h"

#include "core/base/digest.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace dorvo {
namespace {
// The canonical form of a folder path: absolute and normalised; on Windows also with
// backslashes and lower-cased, because its file names ignore case.
QString canonicalKey(const QString& path)
{
    auto key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    key = QDir::toNativeSeparators(key).toLower();
#endif
    return key;
}
} // namespace

SharedRoots::SharedRoots(QObject* parent) : QObject(parent) {}

QStringList SharedRoots::folders() const
{
    return _folders ? *_folders : _defaults();
}

std::vector<SharedRoot> SharedRoots::roots() const
{
    // A folder on a network share can take long to answer; one look per lifetime is enough.
    const Time at = now();
    if (_places && at >= _placesRead && at - _placesRead < placesLifetime)
        return *_places;
    std::vector<SharedRoot> places;
    QSet<QString> ids;
    for (const auto& path : folders()) {
        const QString id = placeIdOf(path);
        if (!ids.contains(id) && QFileInfo(path).isDir()) {
            ids.insert(id);
            places.push_back({id, _labelOf(path), path});
        }
    }
    _places = places;
    _placesRead = at;
    return places;
}

void SharedRoots::restore(bool browse, std::optional<QStringList> folders)
{
    _browse = browse;
    _folders = std::move(folders);
    _changed();
}

void SharedRoots::setBrowseEnabled(bool value)
{
    _browse = value;
    _changed();
}

bool SharedRoots::addFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    auto current = folders();
    for (const auto& folder : current) {
        if (sameFolder(folder, path))
            return false;
    }
    current << path;
    _store(std::move(current));
    return true;
}

void SharedRoots::removeFolder(const QString& path)
{
    auto current = folders();
    current.removeIf([&path](const QString& folder) { return sameFolder(folder, path); });
    _store(std::move(current));
}

QString SharedRoots::placeIdOf(const QString& path)
{
    return sha1Hex(canonicalKey(path).toUtf8()).left(12);
}

bool SharedRoots::sameFolder(const QString& a, const QString& b)
{
    return canonicalKey(a) == canonicalKey(b);
}

QString SharedRoots::_labelOf(const QString& path) const
{
    for (const auto& known : _knownFolders()) {
        if (sameFolder(known.path, path))
            return known.label;
    }
    const auto clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto name = QFileInfo(clean).fileName();
    if (!name.isEmpty())
        return name;
    // A drive root such as D:/ has no last component.
    if (clean.size() >= 2 && clean[1] == u':')
        return clean.left(1).toUpper() + QStringLiteral(": drive");
    return clean;
}

QStringList SharedRoots::_defaults() const
{
    QStringList defaults;
    for (const auto& known : _knownFolders()) {
        const bool repeated = std::any_of(defaults.cbegin(), defaults.cend(),
                                          [&](const QString& taken) { return sameFolder(taken, known.path); });
        if (!repeated)
            defaults << known.path;
    }
    return defaults;
}

const std::vector<SharedRoots::KnownFolder>& SharedRoots::_knownFolders() const
{
    if (!_known) {
        static const QString labels[] = {QStringLiteral("Desktop"), QStringLiteral("Documents"),
                                         QStringLiteral("Downloads"), QStringLiteral("Pictures")};
        const auto paths = platform::knownFolders();
        const QString home = QDir::homePath();
        _known.emplace();
        for (size_t i = 0; i < std::size(labels) && i < paths.size(); ++i) {
            const auto path = QString::fromStdString(paths[i]);
            // A user folder the system names as the home folder itself (the XDG answer for a
            // deleted Desktop) would share every file of the user, keys included.
            if (!path.isEmpty() && !sameFolder(path, home))
                _known->push_back({path, labels[i]});
        }
    }
    return *_known;
}

void SharedRoots::_store(QStringList folders)
{
    _folders = std::move(folders);
    _changed();
}

void SharedRoots::_changed()
{
    _places.reset();
    Q_EMIT changed();
}

} // namespace dorvo
