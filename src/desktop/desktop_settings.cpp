#include "desktop_settings.h"

#include "core/base/digest.h"
#include "core/base/json_fields.h"
#include "core/base/log.h"
#include "core/base/save_file.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace dorvo {
namespace {
QString& instanceDataDir()
{
    static QString dataDir;
    return dataDir;
}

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

// A boolean member: null or missing gives the default; any other type ends the reading.
bool readFlag(const Json& object, const char* key, bool fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (!found->is_boolean())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a boolean");
    return found->get<bool>();
}

std::optional<QStringList> readFolders(const Json& object)
{
    const auto found = object.find("folders");
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_array())
        throw std::invalid_argument("\"folders\" is not an array");
    QStringList folders;
    for (const auto& folder : *found) {
        if (!folder.is_string())
            throw std::invalid_argument("\"folders\" holds something else than a path");
        folders << QString::fromStdString(folder.get<std::string>());
    }
    return folders;
}
} // namespace

DesktopSettings::DesktopSettings(QString dataDir, QObject* parent) : QObject(parent), _dataDir(std::move(dataDir))
{
}

DesktopSettings& DesktopSettings::I()
{
    static auto* instance = new DesktopSettings(instanceDataDir());
    return *instance;
}

void DesktopSettings::configureInstance(QString dataDir)
{
    instanceDataDir() = std::move(dataDir);
}

void DesktopSettings::load()
{
    try {
        const auto dir = _dataDir.isEmpty() ? QString::fromStdString(platform::appSupportDir()) : _dataDir;
        _file = dir + QStringLiteral("/settings.json");
    } catch (const std::exception&) {
        // No application-support folder: the settings live for this run only.
    }

    _closeToTray = _startHidden = _browse = true;
    _proView = false;
    _folders.reset();
    QFile file(_file.value_or(QString()));
    if (_file && file.open(QIODevice::ReadOnly)) {
        try {
            const auto json = Json::parse(file.readAll().toStdString());
            if (!json.is_object())
                throw std::invalid_argument("not an object");
            _closeToTray = readFlag(json, "closeToTray", true);
            _startHidden = readFlag(json, "startHidden", true);
            _browse = readFlag(json, "browse", true);
            _proView = readFlag(json, "proView", false);
            _folders = readFolders(json);
        } catch (const std::exception&) {
            // What was read so far stays; the rest keeps its default.
        }
    }

    _startWithWindows = platform::autostartEnabled();
    if (_startWithWindows)
        _tryWrite(true);
    Q_EMIT changed();
}

QStringList DesktopSettings::folders() const
{
    return _folders ? *_folders : _defaults();
}

std::vector<SharedRoot> DesktopSettings::roots() const
{
    std::vector<SharedRoot> roots;
    for (const auto& path : folders()) {
        if (QFileInfo(path).isDir())
            roots.push_back({placeIdOf(path), _labelOf(path), path});
    }
    return roots;
}

void DesktopSettings::setCloseToTray(bool value)
{
    _closeToTray = value;
    _save();
    Q_EMIT changed();
}

void DesktopSettings::setStartHidden(bool value)
{
    _startHidden = value;
    _save();
    Q_EMIT changed();
}

void DesktopSettings::setBrowseEnabled(bool value)
{
    _browse = value;
    _save();
    Q_EMIT changed();
}

void DesktopSettings::setProView(bool value)
{
    if (value == _proView)
        return;
    _proView = value;
    _save();
    Q_EMIT changed();
}

void DesktopSettings::setStartWithWindows(bool value)
{
    _tryWrite(value);
    _startWithWindows = platform::autostartEnabled();
    Q_EMIT changed();
}

void DesktopSettings::addFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    auto current = folders();
    for (const auto& folder : current) {
        if (sameFolder(folder, path))
            return;
    }
    current << path;
    _store(std::move(current));
}

void DesktopSettings::removeFolder(const QString& path)
{
    auto current = folders();
    current.removeIf([&path](const QString& folder) { return sameFolder(folder, path); });
    _store(std::move(current));
}

QString DesktopSettings::placeIdOf(const QString& path)
{
    return sha1Hex(canonicalKey(path).toUtf8()).left(12);
}

bool DesktopSettings::sameFolder(const QString& a, const QString& b)
{
    return canonicalKey(a) == canonicalKey(b);
}

QString DesktopSettings::_labelOf(const QString& path) const
{
    for (const auto& known : _knownFolders()) {
        if (!known.path.isEmpty() && sameFolder(known.path, path))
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

const std::vector<DesktopSettings::KnownFolder>& DesktopSettings::_knownFolders() const
{
    if (!_known) {
        static const QString labels[] = {QStringLiteral("Desktop"), QStringLiteral("Documents"),
                                         QStringLiteral("Downloads"), QStringLiteral("Pictures")};
        const auto paths = platform::knownFolders();
        _known.emplace();
        for (size_t i = 0; i < std::size(labels) && i < paths.size(); ++i)
            _known->push_back({QString::fromStdString(paths[i]), labels[i]});
    }
    return *_known;
}

QStringList DesktopSettings::_defaults() const
{
    QStringList defaults;
    for (const auto& known : _knownFolders()) {
        if (!known.path.isEmpty())
            defaults << known.path;
    }
    return defaults;
}

void DesktopSettings::_store(QStringList folders)
{
    _folders = std::move(folders);
    _save();
    Q_EMIT changed();
}

void DesktopSettings::_save()
{
    if (!_file)
        return;
    Json json{
        {"closeToTray", _closeToTray},
        {"startHidden", _startHidden},
        {"browse", _browse},
        {"proView", _proView},
    };
    if (_folders) {
        auto folders = Json::array();
        for (const auto& folder : *_folders)
            folders.push_back(jsonText(folder));
        json["folders"] = std::move(folders);
    }
    try {
        // Saves run one after another on the event loop and each replaces the file whole,
        // so the file always holds the latest complete save.
        QDir().mkpath(QFileInfo(*_file).absolutePath());
        saveJsonFile(*_file, json);
    } catch (const std::exception&) {
        // The next change writes the whole object again.
    }
}

void DesktopSettings::_tryWrite(bool enable)
{
    try {
        platform::setAutostart(enable);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: autostart update failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace dorvo
