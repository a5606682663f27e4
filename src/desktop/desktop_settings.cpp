/*
 * Loads, holds and saves the desktop program's settings as one JSON object in settings.json, with
 * the shared folders and browse switch kept by a SharedRoots member whose changed signal also
 * leads to a save. load() resets every field to its default, reads what it can, restores the
 * shared roots with their notification held back, reads the autostart state and emits changed
 * once. Each setter updates its field, rewrites the whole file through _save and emits changed;
 * autostart goes to the platform, not the file. I() is made lazily, so configureInstance must run
 * before its first call.
 */
#include "desktop_settings.h"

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
// A function-local static, so configureInstance can set the folder before I() first reads it.
QString& instanceDataDir()
{
    static QString dataDir;
    return dataDir;
}

// A boolean member: null or missing gives the default; any other type ends the reading.
bool readFlag(const Json& object, const char* key, bool fallback)
{
    // For example "closeToTray": "yes" throws, while a missing key or null gives `fallback`.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return fallback;
    if (!found->is_boolean())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a boolean");
    return found->get<bool>();
}

std::optional<QString> settingsFileIn(const QString& dataDir)
{
    return DesktopSettings::fileIn(dataDir, QStringLiteral("settings.json"));
}

// settings.json's object; null when it is missing or unreadable.
Json readSettingsFile(const std::optional<QString>& path)
{
    // Without a path the QFile gets an empty name, and the !path test keeps it from being opened.
    QFile file(path.value_or(QString()));
    if (!path || !file.open(QIODevice::ReadOnly))
        return nullptr;
    try {
        auto json = Json::parse(file.readAll().toStdString());
        // A file that parses but whose top level is an array or a scalar counts as unreadable.
        return json.is_object() ? json : Json(nullptr);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A missing or null key gives no list at all, which is not the same as the empty list that []
// gives.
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
    connect(&_shared, &SharedRoots::changed, this, &DesktopSettings::_sharedChanged);
}

DesktopSettings& DesktopSettings::I()
{
    // Made on the first call with whatever folder configureInstance had set by then; later
    // configureInstance calls do not reach it.
    static auto* instance = new DesktopSettings(instanceDataDir());
    return *instance;
}

void DesktopSettings::configureInstance(QString dataDir)
{
    instanceDataDir() = std::move(dataDir);
}

void DesktopSettings::load()
{
    _file = settingsFileIn(_dataDir);

    // Defaults are reset first so a second load keeps nothing from an earlier file.
    _closeToTray = _startHidden = true;
    _proView = false;
    _autoUpdateChecks = autoUpdateChecksByDefault();
    _renderer.clear();
    bool browse = true;
    std::optional<QStringList> folders;
    // The reads go in this order, so a bad "browse" keeps the closeToTray and startHidden already
    // read and leaves proView, autoUpdateChecks, folders and renderer at their defaults.
    if (const auto json = readSettingsFile(_file); json.is_object()) {
        try {
            _closeToTray = readFlag(json, "closeToTray", true);
            _startHidden = readFlag(json, "startHidden", true);
            browse = readFlag(json, "browse", true);
            _proView = readFlag(json, "proView", false);
            _autoUpdateChecks = readFlag(json, "autoUpdateChecks", autoUpdateChecksByDefault());
            folders = readFolders(json);
            _renderer = optionalText(json, "renderer").value_or(QString());
        } catch (const std::exception&) {
            // What was read so far stays; the rest keeps its default.
        }
    }
    // While _loading is set, _sharedChanged neither saves nor signals, so restore cannot rewrite
    // the file from half-loaded state, and changed fires only once, below.
    _loading = true;
    _shared.restore(browse, std::move(folders));
    _loading = false;

    // An autostart entry that is already on is written again with true, so the platform
    // registration is renewed.
    _startWithWindows = platform::autostartEnabled();
    if (_startWithWindows)
        _tryWrite(true);
    Q_EMIT changed();
}

std::optional<QString> DesktopSettings::fileIn(const QString& dataDir, const QString& name)
{
    try {
        // An empty dataDir falls back to platform::appSupportDir(), which can throw; dataDir
        // "/tmp/d" with name "settings.json" gives "/tmp/d/settings.json".
        return (dataDir.isEmpty() ? QString::fromStdString(platform::appSupportDir()) : dataDir) + QLatin1Char('/')
               + name;
    } catch (const std::exception&) {
        return std::nullopt; // no application-support folder: the settings live for this run only
    }
}

QString DesktopSettings::storedRenderer(const QString& dataDir)
{
    try {
        // Any exception while reading gives an empty renderer.
        return optionalText(readSettingsFile(settingsFileIn(dataDir)), "renderer").value_or(QString());
    } catch (const std::exception&) {
        return {};
    }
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
    _shared.setBrowseEnabled(value);
}

void DesktopSettings::setProView(bool value)
{
    // Unlike closeToTray and startHidden, an unchanged value neither saves nor signals.
    if (value == _proView)
        return;
    _proView = value;
    _save();
    Q_EMIT changed();
}

bool DesktopSettings::autoUpdateChecksByDefault()
{
    return DORVO_AUTO_UPDATE_CHECKS != 0; // the build's choice (CMake option of that name)
}

void DesktopSettings::setAutoUpdateChecks(bool value)
{
    if (value == _autoUpdateChecks)
        return;
    _autoUpdateChecks = value;
    _save();
    Q_EMIT changed();
}

void DesktopSettings::setStartWithWindows(bool value)
{
    _tryWrite(value);
    // The state is read back from the platform rather than taken from `value`, because _tryWrite
    // only logs a failure.
    _startWithWindows = platform::autostartEnabled();
    Q_EMIT changed();
}

void DesktopSettings::_sharedChanged()
{
    if (_loading)
        return; // load() notifies once it is done
    _save();
    Q_EMIT changed();
}

void DesktopSettings::_save()
{
    // Without a file path the settings live in memory for this run only.
    if (!_file)
        return;
    Json json{
        {"closeToTray", _closeToTray},
        {"startHidden", _startHidden},
        {"browse", _shared.browse()},
        {"proView", _proView},
        {"autoUpdateChecks", _autoUpdateChecks},
    };
    // "folders" is written only when SharedRoots has a chosen list, so a missing list stays
    // missing at the next load.
    if (const auto& chosen = _shared.chosenFolders()) {
        auto folders = Json::array();
        for (const auto& folder : *chosen)
            folders.push_back(jsonText(folder));
        json["folders"] = std::move(folders);
    }
    // No setter here changes _renderer; it is written back only so that a value set by hand in the
    // file survives later saves.
    if (!_renderer.isEmpty())
        json["renderer"] = jsonText(_renderer);
    try {
        // Saves run one after another on the event loop and each replaces the file whole,
        // so the file always holds the latest complete save.
        QDir().mkpath(QFileInfo(*_file).absolutePath());
        saveJsonFile(*_file, json);
    } catch (const std::exception&) {
        // The next change writes the whole object again.
    }
}

// Failures are logged and never thrown, so callers carry on and read the real state back
// themselves.
void DesktopSettings::_tryWrite(bool enable)
{
    try {
        platform::setAutostart(enable);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: autostart update failed: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace dorvo
