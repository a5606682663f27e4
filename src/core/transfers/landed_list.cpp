// The controller's inbox folder, its list of landed files (mirrored to landed.json) and the
// file-manager actions on them.

#include "core/controller/dorvo.h"

#include "core/base/dorvo_exception.h"
#include "platform/platform.h"
#include "core/base/deferred_save.h"
#include "core/base/save_file.h"

#include <QDir>
#include <QFile>

namespace dorvo {
namespace {
constexpr size_t landedCap = 200;
// Landings that come close together (many small files) share one save of the list.
constexpr std::chrono::milliseconds landedSaveDelay{500};

QString landedFileIn(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("landed.json"));
}

// Writes the whole list; a failed write is ignored, the next change writes it again.
void saveLanded(const QString& home, const std::vector<std::shared_ptr<LandedFile>>& landed)
{
    if (home.isEmpty())
        return;
    auto list = Json::array();
    for (const auto& file : landed)
        list.push_back(file->toJson());
    try {
        saveJsonFile(landedFileIn(home), list);
    } catch (const std::exception&) {
    }
}
} // namespace

QString Dorvo::_resolveInboxDir() const
{
    auto dir = _config.inboxDir;
    if (dir.isEmpty()) {
        const auto downloads = QString::fromStdString(platform::downloadsDir());
        dir = QDir(downloads.isEmpty() ? _home : downloads).filePath(QStringLiteral("Dorvo"));
    }
    if (!QDir().mkpath(dir))
        throw std::runtime_error((QStringLiteral("could not create the inbox folder ") + dir).toStdString());
    return dir;
}

void Dorvo::_loadLanded()
{
    QFile file(landedFileIn(_home));
    if (!file.open(QIODevice::ReadOnly))
        return;
    try {
        const auto json = Json::parse(file.readAll().toStdString());
        if (!json.is_array())
            return;
        for (const auto& item : json) {
            if (landed.size() >= landedCap)
                break;
            landed.push_back(std::make_shared<LandedFile>(LandedFile::fromJson(item)));
        }
    } catch (const std::exception&) {
        // The rows read before the damaged one stay.
    }
}

DeferredSave& Dorvo::_landedSaving()
{
    if (!_landedSave)
        _landedSave = std::make_unique<DeferredSave>(landedSaveDelay, [this] { saveLanded(_home, landed); });
    return *_landedSave;
}

void Dorvo::_addLanded(const std::vector<std::shared_ptr<LandedFile>>& files)
{
    landed.insert(landed.begin(), files.begin(), files.end());
    if (landed.size() > landedCap)
        landed.resize(landedCap);
    _landedSaving().schedule();
}

void Dorvo::clearLanded()
{
    landed.clear();
    _landedSaving().schedule();
    _landedSaving().flush();
    Q_EMIT changed();
}

void Dorvo::openInbox() const
{
    if (!inbox)
        throw DorvoException(QStringLiteral("The inbox is not ready yet"));
    platform::openFolder(inbox->dir().toStdString());
}

void Dorvo::reveal(const QString& path) const
{
    platform::reveal(path.toStdString());
}

} // namespace dorvo
