// PcFiles: listing a folder and searching all shared places by name.

#include "core/files/pc_files.h"

#include "core/base/clock.h"
#include "core/base/dorvo_exception.h"
#include "core/files/file_walk.h"
#include "core/files/path_rules.h"
#include "core/files/pool_work.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <deque>
#include <map>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace dorvo {
namespace {
// Folders search does not descend into: heavy, or the system's own.
const QSet<QString>& unsearchedFolders()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"),
        QStringLiteral(".git"),
        QStringLiteral("$recycle.bin"),
        QStringLiteral("system volume information"),
        QStringLiteral("appdata"),
    };
    return names;
}

Json rows(const std::vector<RemoteEntry>& entries)
{
    Json out = Json::array();
    for (const auto& entry : entries)
        out.push_back(entry.toJson());
    return out;
}
} // namespace

std::optional<RemoteEntry> PcFiles::_entry(const QString& rootId, const QString& path, const QFileInfo& info)
{
    RemoteEntry entry;
    entry.root = rootId;
    entry.path = path;
    entry.name = lastComponent(path);
#ifdef Q_OS_UNIX
    // One status read per row (links followed): listings are mostly this.
    struct stat status {};
    if (::stat(QFile::encodeName(info.filePath()).constData(), &status) != 0)
        return std::nullopt;
    entry.folder = S_ISDIR(status.st_mode);
    entry.size = entry.folder ? 0 : qint64(status.st_size);
    entry.modified = Time(std::chrono::seconds(status.st_mtim.tv_sec)
                          + std::chrono::microseconds(status.st_mtim.tv_nsec / 1000));
#else
    QFileInfo fresh(info.filePath());
    if (!fresh.exists())
        return std::nullopt;
    entry.folder = fresh.isDir();
    entry.size = entry.folder ? 0 : fresh.size();
    const QDateTime modified = fresh.lastModified();
    if (modified.isValid())
        entry.modified = Time(std::chrono::milliseconds(modified.toMSecsSinceEpoch()));
#endif
    return entry;
}

std::vector<RemoteEntry> PcFiles::children(const QString& rootId, const QString& path) const
{
    return _childrenIn(_require(rootId), path);
}

std::vector<RemoteEntry> PcFiles::_childrenIn(const SharedRoot& root, const QString& path)
{
    const QString folder = _resolveIn(root, path, true);
    if (!QFileInfo(folder).isDir())
        refuse("That folder is gone", 404);
    const QString parent = normalRelative(path);
    std::vector<RemoteEntry> entries;
    walkShown(folder, [&](const QFileInfo& info) {
        if (auto entry = _entry(root.id, _join(parent, info.fileName()), info))
            entries.push_back(std::move(*entry));
        return true;
    });
    if (entries.empty() && !QDir(folder).isReadable())
        refuse("That folder is gone", 404);
    return entries;
}

QCoro::Task<Json> PcFiles::list(QString rootId, QString path)
{
    // A folder of many entries, or one on a network share that does not answer, must not hold
    // up the event loop: everything that touches the disk runs on a worker.
    auto listing = startOn(&_workers, [root = _require(rootId), path] { return _listIn(root, path); });
    auto outcome = co_await listing;
    co_return outcome.take();
}

Json PcFiles::_listIn(const SharedRoot& root, const QString& path)
{
    auto entries = _childrenIn(root, path);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RemoteEntry& a, const RemoteEntry& b) { return _order(a, b) < 0; });
    return Json{{"entries", rows(entries)}};
}

int PcFiles::_order(const RemoteEntry& a, const RemoteEntry& b)
{
    if (a.folder != b.folder)
        return a.folder ? -1 : 1;
    return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive);
}

QCoro::Task<Json> PcFiles::search(QString query)
{
    if (query.trimmed().toUcs4().size() < 2)
        co_return Json{{"entries", Json::array()}, {"complete", true}};
    auto walk = startOn(&_workers, [roots = shared(), query] { return _searchIn(roots, query); });
    auto outcome = co_await walk;
    co_return outcome.take();
}

Json PcFiles::_searchIn(const std::vector<SharedRoot>& roots, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.toUcs4().size() < 2)
        return Json{{"entries", Json::array()}, {"complete", true}};
    const Time deadline = now() + searchTimeLimit;
    std::deque<std::pair<const SharedRoot*, QString>> queue;
    std::map<const SharedRoot*, QString> rootKeys;
    for (const auto& root : roots) {
        queue.emplace_back(&root, QString());
        rootKeys[&root] = _canonical(_real(root.path));
    }
    Json found = Json::array();
    bool complete = false;
    for (;;) {
        if (queue.empty()) {
            complete = true;
            break;
        }
        if (now() > deadline || found.size() >= searchResultLimit)
            break;
        // Not a structured binding: the walk's lambda captures both, which clang refuses.
        const SharedRoot* root = queue.front().first;
        const QString path = queue.front().second;
        queue.pop_front();
        // Folders below the top were met while walking without following links; the check that
        // the folder still lies inside its place guards against a link put there meanwhile.
        QString folder;
        if (path.isEmpty()) {
            try {
                folder = _resolveIn(*root, path, true);
            } catch (const DorvoException&) {
                continue;
            }
        } else {
            folder = nativeJoin(root->path, QString(path).replace(QLatin1Char('/'), QDir::separator()));
            const QString real = _real(folder);
            if (real.isEmpty() || !insideFolder(_canonical(real), rootKeys.at(root)))
                continue;
        }
        // The same walk as `children`, but only the matches have their status read.
        walkShown(folder, [&](const QFileInfo& info) {
            const QString lower = info.fileName().toLower();
            if (info.isDir() && !unsearchedFolders().contains(lower))
                queue.emplace_back(root, _join(path, info.fileName()));
            if (lower.contains(needle)) {
                if (auto entry = _entry(root->id, _join(path, info.fileName()), info))
                    found.push_back(entry->toJson());
            }
            return found.size() < searchResultLimit;
        });
    }
    return Json{{"entries", std::move(found)}, {"complete", complete}};
}

} // namespace dorvo
