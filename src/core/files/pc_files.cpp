#include "core/files/pc_files.h"

#include "core/base/clock.h"
#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/transfers/send_sources.h"
#include "core/files/thumbs.h"
#include "desktop/desktop_settings.h"
#include "platform/platform.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <map>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace dorvo {
namespace fs = std::filesystem;

namespace {
const QString inboxRootId = QStringLiteral("dorvo");

[[noreturn]] void refuse(const char* text, int status)
{
    throw DorvoException(QString::fromUtf8(text), status);
}

// The top of a copy found its name taken after `_unique` chose it; the caller picks again.
struct TargetTaken : std::runtime_error {
    TargetTaken() : std::runtime_error("the target appeared meanwhile") {}
};

constexpr auto listFilter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

fs::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

bool hiddenName(const QString& name)
{
    static const QSet<QString> systemNames{
        QStringLiteral("desktop.ini"),
        QStringLiteral("thumbs.db"),
        QStringLiteral("ntuser.dat"),
        QStringLiteral("$recycle.bin"),
        QStringLiteral("system volume information"),
    };
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("~$"))
        || systemNames.contains(name.toLower());
}

// An entry met while walking a folder that peers must not see: by its name, or by the
// system's hidden mark where the system has one.
bool hiddenEntry(const QFileInfo& entry)
{
#ifdef Q_OS_WIN
    return hiddenName(entry.fileName()) || platform::isHidden(entry.filePath().toStdString());
#else
    return hiddenName(entry.fileName()); // no hidden attribute beyond the name here
#endif
}

bool isLink(const QFileInfo& info)
{
    return info.isSymbolicLink() || info.isJunction();
}

// Walks the entries of a folder that peers may see (no links, nothing hidden) for as long as
// `visit` returns true.
template<typename Visit>
void walkShown(const QString& folder, Visit visit)
{
    QDirIterator it(folder, listFilter);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!isLink(info) && !hiddenEntry(info) && !visit(info))
            return;
    }
}

// Something is at the path, a dangling link included.
bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymbolicLink() || info.isJunction();
}

// `folder` + separator + `name`, in the system's own notation.
QString nativeJoin(const QString& folder, const QString& name)
{
    const QString base = QDir::toNativeSeparators(folder);
    if (base.endsWith(QDir::separator()))
        return base + name;
    return base + QDir::separator() + name;
}

QString lastComponent(const QString& path)
{
#ifdef Q_OS_WIN
    const auto cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
#else
    const auto cut = path.lastIndexOf(QLatin1Char('/'));
#endif
    return cut < 0 ? path : path.mid(cut + 1);
}

// Whether canonical path `child` lies strictly inside canonical path `parent`.
bool inside(const QString& child, const QString& parent)
{
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    return child.size() > prefix.size() && child.startsWith(prefix);
}

// A relative path as peers may write it ('a//b/') in the form rows carry ('a/b').
QString normalRelative(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

Json rows(const std::vector<RemoteEntry>& entries)
{
    Json out = Json::array();
    for (const auto& entry : entries)
        out.push_back(entry.toJson());
    return out;
}

Json rowOrEmpty(const std::optional<RemoteEntry>& entry)
{
    return entry ? entry->toJson() : Json::object();
}

const SharedRoot* findRoot(const std::vector<SharedRoot>& roots, const QString& id)
{
    for (const auto& root : roots)
        if (root.id == id)
            return &root;
    return nullptr;
}

[[noreturn]] void nameTaken(const QString& name)
{
    throw DorvoException(QStringLiteral("Something called ") + name + QStringLiteral(" is already there"), 409);
}

// The result of work done on a worker: its value, or the error it threw.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

// Starts `work` on `pool`; the future carries its result or its exception back to the loop.
// (Await the future as a named object: temporaries inside a co_await are not safe with GCC 12.)
template<typename Work>
QFuture<Outcome<std::invoke_result_t<Work>>> startOn(QThreadPool* pool, Work work)
{
    using Result = std::invoke_result_t<Work>;
    return QtConcurrent::run(pool, [work = std::move(work)]() -> Outcome<Result> {
        try {
            return {work(), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
}

bool recycle(const std::vector<QString>& paths)
{
    std::vector<std::string> native;
    native.reserve(paths.size());
    for (const auto& path : paths)
        native.push_back(path.toStdString());
    return platform::moveToRecycleBin(native);
}

void copyInto(const QString& source, const QString& target, const QString& skip, PcFiles::Copied& copied,
              bool top)
{
    const QFileInfo info(source);
    std::error_code error;
    if (info.isDir()) {
        if (!fs::create_directory(fsPath(target), error)) {
            if (!error || error == std::errc::file_exists) {
                if (top)
                    throw TargetTaken();
                throw std::runtime_error("could not copy to " + target.toStdString() + ": something is there");
            }
            throw std::runtime_error("could not create " + target.toStdString() + ": " + error.message());
        }
        // A folder copied into itself must not meet its own copy on the way down.
        const QString ownCopy = top ? QFileInfo(target).canonicalFilePath() : skip;
        walkShown(source, [&](const QFileInfo& entry) {
            if (!entry.isDir() || entry.canonicalFilePath() != ownCopy)
                copyInto(entry.filePath(), nativeJoin(target, entry.fileName()), ownCopy, copied, false);
            return true;
        });
        copied.folders.append(source);
    } else if (info.isFile()) {
        fs::copy_file(fsPath(source), fsPath(target), fs::copy_options::none, error);
        if (error == std::errc::file_exists && top)
            throw TargetTaken();
        if (error)
            throw std::runtime_error("could not copy " + source.toStdString() + ": " + error.message());
        copied.files.append(source);
    }
}

// After a copy between volumes: removes the files that were copied, then the folders that were
// gone through once they are empty. What the copy left out stays where it was.
void deleteCopied(const PcFiles::Copied& copied)
{
    for (const auto& file : copied.files) {
        std::error_code error;
        if (!fs::remove(fsPath(file), error) || error)
            logLine(QStringLiteral("Dorvo: could not remove moved file ") + file);
    }
    for (const auto& folder : copied.folders) {
        std::error_code error;
        fs::remove(fsPath(folder), error); // fails, as meant, while something is left inside
    }
}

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
} // namespace

std::vector<FsItem> FsItem::listFromJson(const Json& items)
{
    if (!items.is_array())
        throw std::invalid_argument("\"items\" is not a list");
    std::vector<FsItem> out;
    for (const auto& item : items) {
        if (!item.is_object())
            throw std::invalid_argument("an item is not an object");
        out.push_back({requireText(item, "r"), optionalText(item, "p").value_or(QString())});
    }
    return out;
}

PcFiles::PcFiles(DesktopSettings& settings, std::unique_ptr<Thumbnailer> thumbnailer, std::function<QString()> inbox,
                 VideoThumbs* videos)
    : _settings(settings)
    , _thumbnailer(thumbnailer ? std::move(thumbnailer) : std::make_unique<Thumbnailer>())
    , _inbox(std::move(inbox))
    , _videos(videos ? videos : &VideoThumbs::I())
    , _recycler(recycle)
{
    _workers.setMaxThreadCount(4);
}

PcFiles::~PcFiles()
{
    _workers.waitForDone();
}

// ---- Shared roots and paths ----

std::vector<SharedRoot> PcFiles::shared() const
{
    const QString inbox = _inbox();
    std::vector<SharedRoot> roots{{inboxRootId, QStringLiteral("Dorvo"), inbox}};
    for (auto& root : _settings.roots()) {
        if (!DesktopSettings::sameFolder(root.path, inbox))
            roots.push_back(std::move(root));
    }
    return roots;
}

Json PcFiles::roots() const
{
    Json out = Json::array();
    for (const auto& root : shared())
        out.push_back(root.toJson());
    return out;
}

std::optional<SharedRoot> PcFiles::rootOf(const QString& rootId) const
{
    const auto roots = shared();
    if (const auto* root = findRoot(roots, rootId))
        return *root;
    return std::nullopt;
}

SharedRoot PcFiles::_require(const QString& rootId) const
{
    if (auto root = rootOf(rootId))
        return *root;
    refuse("That folder is no longer shared", 404);
}

bool PcFiles::_isSaf(const SharedRoot& root)
{
    return root.path.startsWith(QLatin1String("content:"));
}

QString PcFiles::resolve(const QString& rootId, const QString& path, bool allowRoot) const
{
    return _resolveIn(_require(rootId), path, allowRoot);
}

QString PcFiles::_resolveIn(const SharedRoot& root, const QString& path, bool allowRoot)
{
    if (_isSaf(root))
        refuse("That folder is granted, not a path", 400);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const auto& part : parts) {
        // NUL would cut the path short in the system's calls, so it is refused with the rest.
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('\\'))
            || part.contains(QLatin1Char(':')) || part.contains(QChar(0)))
            refuse("Bad path", 400);
    }
    if (parts.isEmpty()) {
        if (allowRoot)
            return root.path;
        refuse("Shared folders themselves can't be changed", 400);
    }
    const QString joined = nativeJoin(root.path, parts.join(QDir::separator()));
    if (!QFileInfo::exists(joined))
        refuse("That file is gone", 404);
    const QString real = _real(joined);
    if (real.isEmpty())
        refuse("That file is gone", 404);
    const QString rootReal = _real(root.path);
    if (rootReal.isEmpty() || !inside(_canonical(real), _canonical(rootReal)))
        refuse("Outside the shared folder", 403);
    return joined;
}

QString PcFiles::_real(const QString& absolutePath)
{
    const QString canonical = QFileInfo(absolutePath).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    return _withoutLongPathPrefix(QDir::toNativeSeparators(canonical));
}

QString PcFiles::_withoutLongPathPrefix(const QString& path)
{
    static const QString uncPrefix = QStringLiteral("\\\\?\\UNC\\");
    static const QString longPrefix = QStringLiteral("\\\\?\\");
    if (path.startsWith(uncPrefix))
        return QStringLiteral("\\\\") + path.mid(uncPrefix.size());
    if (path.startsWith(longPrefix))
        return path.mid(longPrefix.size());
    return path;
}

QString PcFiles::_canonical(const QString& path)
{
    QString out = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    // Windows file names ignore the case of ASCII letters; elsewhere 'A' and 'a' are different
    // folders and must not be taken for one another.
    for (auto& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
#endif
    return out;
}

QString PcFiles::_checkName(const QString& name)
{
    const QString trimmed = name.trimmed();
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    bool bad = trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")
        || trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char(' '));
    for (const QChar c : trimmed) {
        // Control characters (NUL among them) are not allowed in Windows names either.
        if (forbidden.contains(c) || c.unicode() < 0x20)
            bad = true;
    }
    if (bad)
        refuse("That name won't work on Windows", 400);
    return trimmed;
}

bool PcFiles::_hidden(const QString& pathOrName)
{
    if (hiddenName(lastComponent(pathOrName)))
        return true;
    if (QDir::isAbsolutePath(pathOrName))
        return platform::isHidden(pathOrName.toStdString());
    return false;
}

QString PcFiles::_readable(const QString& rootId, const QString& path) const
{
    return _resolveIn(_require(rootId), path, false);
}

QString PcFiles::file(const QString& rootId, const QString& path) const
{
    const QString local = _readable(rootId, path);
    if (!QFileInfo(local).isFile())
        refuse("That file is gone", 404);
    return local;
}

QString PcFiles::_join(const QString& parent, const QString& name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

QString PcFiles::_parent(const QString& path)
{
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// ---- Listing and search ----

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

Json PcFiles::list(const QString& rootId, const QString& path) const
{
    auto entries = children(rootId, path);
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
            if (real.isEmpty() || !inside(_canonical(real), rootKeys.at(root)))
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

// ---- File operations ----

Json PcFiles::rename(const QString& rootId, const QString& path, const QString& name) const
{
    const QString newName = _checkName(name);
    const SharedRoot root = _require(rootId);
    const QString source = _resolveIn(root, path, false);
    const QString target = nativeJoin(QFileInfo(source).absolutePath(), newName);
    if (source.toLower() == target.toLower() && taken(target)) {
        // A change of letter case only: fine where the file system folds case (the target is
        // the entry itself); where it does not, the target is another entry and stays.
        std::error_code error;
        if (!fs::equivalent(fsPath(source), fsPath(target), error) || error)
            nameTaken(newName);
        fs::rename(fsPath(source), fsPath(target), error);
        if (error)
            throw std::runtime_error("could not rename " + source.toStdString() + ": " + error.message());
    } else {
        if (taken(target))
            nameTaken(newName);
        switch (platform::moveWithoutReplacing(source.toStdString(), target.toStdString())) {
        case platform::MoveOutcome::moved:
            break;
        case platform::MoveOutcome::targetExists:
            nameTaken(newName);
        case platform::MoveOutcome::mustCopy:
            throw std::runtime_error("could not rename " + source.toStdString());
        }
    }
    return rowOrEmpty(_entry(root.id, _join(_parent(normalRelative(path)), newName), QFileInfo(target)));
}

Json PcFiles::mkdir(const QString& rootId, const QString& path, const QString& name) const
{
    const QString newName = _checkName(name);
    const SharedRoot root = _require(rootId);
    const QString parent = _resolveIn(root, path, true);
    if (!QFileInfo(parent).isDir())
        refuse("That folder is gone", 404);
    const QString target = nativeJoin(parent, newName);
    if (taken(target))
        nameTaken(newName);
    std::error_code error;
    if (!fs::create_directory(fsPath(target), error) || error) {
        if (!error || error == std::errc::file_exists)
            nameTaken(newName);
        throw std::runtime_error("could not create " + target.toStdString() + ": " + error.message());
    }
    return rowOrEmpty(_entry(root.id, _join(normalRelative(path), newName), QFileInfo(target)));
}

QCoro::Task<Json> PcFiles::transfer(std::vector<FsItem> items, QString rootId, QString path, bool copy)
{
    if (items.empty())
        co_return Json{{"ok", true}};
    const SharedRoot destination = _require(rootId);
    auto work = startOn(&_workers, [roots = shared(), items = std::move(items), destination,
                                    path = normalRelative(path), copy] {
        for (const auto& item : items) {
            const SharedRoot* root = findRoot(roots, item.r);
            if (!root)
                refuse("That folder is no longer shared", 404);
            const QString itemPath = normalRelative(item.p);
            if (itemPath.isEmpty())
                refuse("Shared folders themselves can't be moved", 400);
            if (!copy && root->id == destination.id) {
                if (_parent(itemPath) == path)
                    continue; // already there
                if (path == itemPath || path.startsWith(itemPath + QLatin1Char('/')))
                    refuse("A folder can't be moved into itself", 400);
            }
            _transferFile(*root, itemPath, destination, path, copy);
        }
        return true;
    });
    auto outcome = co_await work;
    outcome.take();
    co_return Json{{"ok", true}};
}

void PcFiles::_transferFile(const SharedRoot& from, const QString& fromPath, const SharedRoot& to,
                            const QString& toPath, bool copy)
{
    const QString source = _resolveIn(from, fromPath, false);
    const QString folder = _resolveIn(to, toPath, true);
    if (!QFileInfo(folder).isDir())
        refuse("Pick a folder", 400);
    const QString sourceReal = _real(source);
    const QString sourceKey = sourceReal.isEmpty() ? QString() : _canonical(sourceReal);
    if (!copy && !sourceKey.isEmpty()) {
        const QString folderKey = _canonical(_real(folder));
        if (folderKey == sourceKey || inside(folderKey, sourceKey))
            refuse("A folder can't be moved into itself", 400);
    }
    const QString name = QFileInfo(source).fileName();
    for (;;) {
        const QString target = _unique(folder, name);
        if (!sourceKey.isEmpty() && sourceKey == _canonical(target))
            return;
        try {
            if (copy) {
                _copyEntity(source, target);
                return;
            }
            switch (platform::moveWithoutReplacing(source.toStdString(), target.toStdString())) {
            case platform::MoveOutcome::moved:
                return;
            case platform::MoveOutcome::targetExists:
                continue;
            case platform::MoveOutcome::mustCopy:
                deleteCopied(_copyEntity(source, target));
                return;
            }
        } catch (const TargetTaken&) {
            // Someone took the name between choosing and using it: choose again.
        }
    }
}

PcFiles::Copied PcFiles::_copyEntity(const QString& source, const QString& target)
{
    Copied copied;
    copyInto(source, target, QString(), copied, true);
    return copied;
}

QString PcFiles::_unique(const QString& folder, const QString& name)
{
    QString candidate = nativeJoin(folder, name);
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1; taken(candidate); ++n)
        candidate = nativeJoin(folder, stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension);
    return candidate;
}

QCoro::Task<Json> PcFiles::deleteItems(std::vector<FsItem> items)
{
    if (items.empty())
        co_return Json{{"deleted", 0}, {"recycle", false}};
    const auto roots = shared();
    std::vector<QString> paths;
    for (const auto& item : items) {
        const SharedRoot* root = findRoot(roots, item.r);
        if (!root)
            refuse("That folder is no longer shared", 404);
        paths.push_back(_resolveIn(*root, item.p, false));
    }
    auto work = startOn(&_workers, [recycler = _recycler, paths = std::move(paths)] {
        try {
            return recycler(paths);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Dorvo: recycling failed: ") + QString::fromUtf8(error.what()));
            return false;
        }
    });
    auto outcome = co_await work;
    if (!outcome.take())
        refuse("Windows kept some of those files", 409);
    co_return Json{{"deleted", items.size()}, {"recycle", true}};
}

FsDestination PcFiles::destination(const QString& rootId, const QString& path) const
{
    const SharedRoot root = _require(rootId);
    QString folder;
    try {
        folder = _resolveIn(root, path, true);
    } catch (const DorvoException& refusal) {
        if (refusal.status() != 404)
            throw;
        folder.clear();
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        refuse("That folder isn't there anymore", 404);
    return {folder, std::nullopt};
}

// ---- Previews ----

QCoro::Task<QByteArray> PcFiles::thumbnail(QString rootId, QString path, int size)
{
    const QString local = _readable(rootId, path);
    size = std::clamp(size, 64, 2048);
    if (QFileInfo(local).isFile()) {
        if (isVideoPath(local)) {
            auto video = _videos->of(local, std::min(size, 512));
            if (auto png = co_await video)
                co_return *png;
        } else if (canThumbnail(local)) {
            auto picture = _thumbnailer->of(local, size);
            if (auto png = co_await picture)
                co_return *png;
        }
    }
    refuse("No preview for this file", 415);
}

// ---- Pulls ----

std::vector<SendSource> PcFiles::sources(const std::vector<FsItem>& items) const
{
    std::vector<SendSource> out;
    const auto roots = shared();
    for (const auto& item : items) {
        const SharedRoot* root = findRoot(roots, item.r);
        if (!root)
            refuse("That folder is no longer shared", 404);
        for (auto& source : sourcesFromPaths({_resolveIn(*root, item.p, true)})) {
            if (!_hidden(source.name))
                out.push_back(std::move(source));
        }
    }
    return out;
}

} // namespace dorvo
