/*
 * Keeps the newest-first list of files that arrived here or were sent from here, capped at 200,
 * and mirrors it to landed.json through a DeferredSave that gathers landings within half a second
 * into one write. Signals tell views which rows came or went. openInbox and reveal pass folders to
 * the platform file manager through openOrRefuse.
 */
#include "core/transfers/landed_list.h"

#include "core/base/deferred_save.h"
#include "core/base/dorvo_exception.h"
#include "core/base/json_fields.h"
#include "core/base/open_refusal.h"
#include "core/base/save_file.h"
#include "core/transfers/inbox.h"
#include "platform/platform.h"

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
} // namespace

LandedList::LandedList(std::function<QString()> home, const std::optional<Inbox>& inbox, QObject* parent)
    : QObject(parent), _home(std::move(home)), _inbox(inbox),
      _saving(std::make_unique<DeferredSave>(landedSaveDelay, [this] { save(); }))
{
}

LandedList::~LandedList() = default;

void LandedList::save() const
{
    const auto home = _home();
    // Without a home folder the list lives only in memory.
    if (home.isEmpty())
        return;
    auto list = Json::array();
    for (const auto& file : _landed)
        list.push_back(file->toJson());
    try {
        saveJsonFile(landedFileIn(home), list);
    } catch (const std::exception&) {
    }
}

void LandedList::load()
{
    // Rows already in memory stay ahead of those read from the file. An unreadable or missing file
    // leaves the list as it was.
    QFile file(landedFileIn(_home()));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto before = _landed.size();
    try {
        const auto json = Json::parse(file.readAll().toStdString());
        if (!json.is_array())
            return;
        for (const auto& item : json) {
            if (_landed.size() >= landedCap)
                break;
            _landed.push_back(std::make_shared<LandedFile>(LandedFile::fromJson(item)));
        }
    } catch (const std::exception&) {
        // The rows read before the damaged one stay.
    }
    // Signals only when rows were actually read, even when a damaged row stopped the reading.
    if (_landed.size() > before)
        Q_EMIT filesAdded(int(_landed.size() - before));
}

void LandedList::add(const Files& files)
{
    _landed.insert(_landed.begin(), files.begin(), files.end());
    Q_EMIT filesAdded(int(files.size()));
    // Example: 195 rows plus 10 new ones make 205. The list is cut back to 200 and
    // filesDropped(200) reports rows from 200 on gone.
    if (_landed.size() > landedCap) {
        _landed.resize(landedCap);
        Q_EMIT filesDropped(int(landedCap));
    }
    _saving->schedule();
}

void LandedList::clear()
{
    _landed.clear();
    Q_EMIT cleared();
    // Scheduled and then flushed, so the empty list is written at once instead of after the delay.
    _saving->schedule();
    _saving->flush();
    Q_EMIT changed();
}

void LandedList::openInbox() const
{
    if (!_inbox)
        throw DorvoException(QStringLiteral("The inbox is not ready yet"));
    openOrRefuse([this] { platform::openFolder(_inbox->dir().toStdString()); });
}

void LandedList::reveal(const QString& path)
{
    openOrRefuse([&path] { platform::reveal(path.toStdString()); });
}

} // namespace dorvo
