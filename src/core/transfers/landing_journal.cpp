#include "core/transfers/landing_journal.h"

#include "core/base/json_parse.h"
#include "core/base/save_file.h"
#include "core/base/worker.h"
#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

namespace dorvo {
namespace {
qint64 msOf(Time at)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

QByteArray lineOf(const QString& key, Time at, qint64 size, const QString& landedAt)
{
    Json line{{"k", key.toStdString()}, {"at", msOf(at)}};
    if (size >= 0)
        line["size"] = size;
    if (!landedAt.isEmpty())
        line["to"] = landedAt.toStdString();
    return QByteArray::fromStdString(line.dump()) + '\n';
}

// Appends the line in one write (lines written at once from several threads do not mix) and
// waits until it is on the disk. Throws std::runtime_error.
void appendDurably(const QString& path, const QByteArray& line)
{
    QFile file(path);
    const bool creating = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() || !file.flush())
        throw std::runtime_error("could not write " + path.toStdString() + ": " + file.errorString().toStdString());
    platform::syncFile(path.toStdString());
    if (creating)
        platform::syncFolder(QFileInfo(path).absolutePath().toStdString());
}
} // namespace

LandingJournal::LandingJournal(QString path) : _path(std::move(path))
{
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto oldest = now() - lifetime;
    bool dropped = false;
    bool endsWithNewline = true;
    while (!file.atEnd()) {
        const auto read = file.readLine();
        endsWithNewline = read.endsWith('\n');
        if (read.trimmed().isEmpty())
            continue; // the break written before an entry that followed a line cut short
        const auto json = tryParseBoundedJson(read);
        const auto key = json && json->is_object() ? json->find("k") : Json::const_iterator();
        const auto at = json && json->is_object() ? json->find("at") : Json::const_iterator();
        if (!json || !json->is_object() || key == json->end() || !key->is_string() || at == json->end()
            || !at->is_number_integer()) {
            dropped = true; // a line cut short by a crash, or damage: the lines around it stay
            continue;
        }
        const Time when{std::chrono::milliseconds(at->get<qint64>())};
        const auto size = json->find("size");
        const auto to = json->find("to");
        if (when < oldest)
            dropped = true;
        else
            _entries.insert(QString::fromStdString(key->get<std::string>()),
                            Entry{when, size != json->end() && size->is_number_integer() ? size->get<qint64>() : -1,
                                  to != json->end() && to->is_string() ? QString::fromStdString(to->get<std::string>())
                                                                        : QString()});
    }
    file.close();
    // A last line without its line break would run into the next entry appended.
    _needsNewline = !endsWithNewline;
    if (!dropped && endsWithNewline)
        return;
    QByteArray kept;
    for (auto entry = _entries.cbegin(); entry != _entries.cend(); ++entry)
        kept += lineOf(entry.key(), entry->at, entry->size, entry->landedAt);
    try {
        saveFileAtomically(_path, kept);
        _needsNewline = false;
    } catch (const std::exception&) {
        // The old lines stay; they are read and dropped again at the next start.
    }
}

QString LandingJournal::keyOf(const QString& peerId, const QString& transferId, const QString& fileId)
{
    // Ids are texts of any content: their lengths keep "a/b" + "c" apart from "a" + "b/c". Joined in
    // one step, as substituting into the key piece by piece would substitute inside the ids too.
    return QString::number(peerId.size()) + u':' + peerId + u'/' + QString::number(transferId.size()) + u':'
           + transferId + u'/' + fileId;
}

QCoro::Task<> LandingJournal::record(QString peerId, QString transferId, QString fileId, qint64 size)
{
    const auto entry = entryFor(peerId, transferId, fileId, size);
    auto writing = onWorker([entry] {
        entry.write();
        return true;
    });
    try {
        co_await writing;
    } catch (...) {
        notWritten();
        throw;
    }
    written(entry);
}

LandingJournal::PendingEntry LandingJournal::entryFor(const QString& peerId, const QString& transferId,
                                                      const QString& fileId, qint64 size)
{
    PendingEntry entry;
    entry._path = _path;
    entry._key = keyOf(peerId, transferId, fileId);
    entry._at = now();
    entry._size = size;
    // A confirm repeated after a landing cut short keeps where that one put the file.
    entry._landedAt = _entries.value(entry._key).landedAt;
    entry._line = lineOf(entry._key, entry._at, size, entry._landedAt);
    if (std::exchange(_needsNewline, false))
        entry._line.prepend('\n');
    return entry;
}

void LandingJournal::PendingEntry::write() const
{
    appendDurably(_path, _line);
}

void LandingJournal::written(const PendingEntry& entry)
{
    _entries.insert(entry._key, Entry{entry._at, entry._size, entry._landedAt});
}

void LandingJournal::notWritten()
{
    _needsNewline = true; // a failed write may have left part of the line
}

std::function<void(const QString&)> LandingJournal::targetNote(const QString& peerId, const QString& transferId,
                                                               const QString& fileId, qint64 size) const
{
    return [path = _path, key = keyOf(peerId, transferId, fileId), at = now(), size](const QString& target) {
        appendDurably(path, lineOf(key, at, size, target));
    };
}

std::optional<QString> LandingJournal::landedAt(const QString& peerId, const QString& transferId,
                                                const QString& fileId) const
{
    const auto entry = _entries.constFind(keyOf(peerId, transferId, fileId));
    if (entry == _entries.cend() || entry->landedAt.isEmpty())
        return std::nullopt;
    return entry->landedAt;
}

bool LandingJournal::contains(const QString& peerId, const QString& transferId, const QString& fileId) const
{
    return _entries.contains(keyOf(peerId, transferId, fileId));
}

std::optional<qint64> LandingJournal::sizeOf(const QString& peerId, const QString& transferId,
                                             const QString& fileId) const
{
    const auto entry = _entries.constFind(keyOf(peerId, transferId, fileId));
    if (entry == _entries.cend() || entry->size < 0)
        return std::nullopt;
    return entry->size;
}

} // namespace dorvo
