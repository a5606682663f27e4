// PcFiles: the changes a peer may make: rename, new folder, move and copy, delete to the trash.

#include "core/files/pc_files.h"

#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/base/platform_words.h"
#include "core/files/file_walk.h"
#include "core/files/path_rules.h"
#include "core/files/pool_work.h"
#include "platform/platform.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace dorvo {
namespace fs = std::filesystem;

namespace {
// The top of a copy found its name taken after `_unique` chose it; the caller picks again.
struct TargetTaken : std::runtime_error {
    // Thrown only by copyInto at the top of a copy; _transferFile catches it and asks _unique for
    // a new name.
    TargetTaken() : std::runtime_error("the target appeared meanwhile") {}
};

// On Windows the path goes to std::filesystem as wide text; elsewhere it is encoded the way QFile
// encodes file names, so names that are not valid UTF-8 keep their bytes.
fs::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

// An entry that cannot be read back after the change becomes an empty object instead of failing a
// request whose change already happened.
Json rowOrEmpty(const std::optional<RemoteEntry>& entry)
{
    return entry ? entry->toJson() : Json::object();
}

// Status 409, a conflict with an existing entry, is where every check in this file that finds a
// name in use ends.
[[noreturn]] void nameTaken(const QString& name)
{
    throw DorvoException(QStringLiteral("Something called ") + name + QStringLiteral(" is already there"), 409);
}

// Copies source to target recursively and records each file and folder it copied in `copied`, so a
// move between volumes can delete exactly those. `top` is true only for the first call, and only
// there is a name taken meanwhile retried through TargetTaken; further down it is an error. `skip`
// carries the canonical path of the copy's own top folder down the recursion.
void copyInto(const QString& source, const QString& target, const QString& skip, PcFiles::Copied& copied,
              bool top)
{
    const QFileInfo info(source);
    std::error_code error;
    // QFileInfo follows links, so a link is copied as what it points to; an entry that is neither
    // folder nor file, such as a dangling link, is skipped and not recorded.
    if (info.isDir()) {
        // create_directory returns false with no error when a folder is already there and sets
        // file_exists when another kind of entry is; both mean the name is in use.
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
            // Files always go on; a folder is left out only when it is the copy's own top folder.
            if (!entry.isDir() || entry.canonicalFilePath() != ownCopy)
                copyInto(entry.filePath(), nativeJoin(target, entry.fileName()), ownCopy, copied, false);
            return true;
        });
        // A folder is recorded after its contents, so the list holds deeper folders before their
        // parents.
        copied.folders.append(source);
    } else if (info.isFile()) {
        // With copy_options::none an existing target is an error (file_exists), never overwritten.
        fs::copy_file(fsPath(source), fsPath(target), fs::copy_options::none, error);
        // Below the top, file_exists falls through to the general failure.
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
    // fs::remove returns false when the file is already gone; that is logged too, and the loop
    // goes on with the rest.
    for (const auto& file : copied.files) {
        std::error_code error;
        if (!fs::remove(fsPath(file), error) || error)
            logLine(QStringLiteral("Dorvo: could not remove moved file ") + file);
    }
    // Because copyInto lists the deepest folders first, a folder emptied by the file removals
    // above is removed before its parent is tried.
    for (const auto& folder : copied.folders) {
        std::error_code error;
        fs::remove(fsPath(folder), error); // fails, as meant, while something is left inside
    }
}
} // namespace

// Renames an entry within its own folder, after _checkName accepts the new name; the row's path is
// built from the parent of the old relative path plus the new name.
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
        // An error from equivalent counts as a taken name as well.
        if (!fs::equivalent(fsPath(source), fsPath(target), error) || error)
            nameTaken(newName);
        // fs::rename is used here because the target names the source itself.
        fs::rename(fsPath(source), fsPath(target), error);
        if (error)
            throw std::runtime_error("could not rename " + source.toStdString() + ": " + error.message());
    } else {
        // This early check gives the usual 409; a name taken after it is still reported by
        // moveWithoutReplacing as targetExists.
        if (taken(target))
            nameTaken(newName);
        switch (platform::moveWithoutReplacing(source.toStdString(), target.toStdString())) {
        case platform::MoveOutcome::moved:
            break;
        case platform::MoveOutcome::targetExists:
            nameTaken(newName);
        // The target lies in the source's own folder, so a move that would need copying is
        // reported as a failure instead.
        case platform::MoveOutcome::mustCopy:
            throw std::runtime_error("could not rename " + source.toStdString());
        }
    }
    return rowOrEmpty(_entry(root.id, _join(_parent(normalRelative(path)), newName), QFileInfo(target)));
}

// Creates folder `name` inside (root, path); the parent must resolve inside its place and still be
// a folder on disk.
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
    // Covers a name taken after the check above: an existing folder (false without error) or
    // another entry (file_exists) both give 409.
    if (!fs::create_directory(fsPath(target), error) || error) {
        if (!error || error == std::errc::file_exists)
            nameTaken(newName);
        throw std::runtime_error("could not create " + target.toStdString() + ": " + error.message());
    }
    return rowOrEmpty(_entry(root.id, _join(normalRelative(path), newName), QFileInfo(target)));
}

// Moves or copies items, possibly from several places, into one folder of the destination place,
// all on a worker; items go in order, and the first exception stops the loop with earlier items
// already done.
QCoro::Task<Json> PcFiles::transfer(std::vector<FsItem> items, QString rootId, QString path, bool copy)
{
    // An empty list succeeds at once, without even checking rootId.
    if (items.empty())
        co_return Json{{"ok", true}};
    // Looked up on the main thread so an unknown destination fails before any work starts; the
    // sources are found on the worker in a copy of the shared places.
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
            // Within one place, relative paths decide: a move into the item's own folder is
            // skipped, while a copy there goes on and gets a new name from _unique.
            if (root->id == destination.id) {
                if (!copy && _parent(itemPath) == path)
                    continue; // already there
                if (withinItself(itemPath, path))
                    refuse(intoItselfText(copy), 400);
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
    // An empty real path skips both the into-itself check and the same-target check below.
    const QString sourceReal = _real(source);
    const QString sourceKey = sourceReal.isEmpty() ? QString() : _canonical(sourceReal);
    // Also between places and through links: the real paths decide.
    if (!sourceKey.isEmpty()) {
        const QString folderKey = _canonical(_real(folder));
        // E.g. moving `/data/a` into `/data/a` or into `/data/a/b`, seen through their real paths,
        // is refused even when the two places differ.
        if (folderKey == sourceKey || insideFolder(folderKey, sourceKey))
            refuse(intoItselfText(copy), 400);
    }
    const QString name = QFileInfo(source).fileName();
    for (;;) {
        const QString target = _unique(folder, name);
        // A target that resolves to the source itself ends the work with nothing moved or copied.
        if (!sourceKey.isEmpty() && sourceKey == _canonical(target))
            return;
        try {
            if (copy) {
                _copyEntity(source, target);
                return;
            }
            // targetExists means the name was taken after _unique chose it, so the loop picks
            // again; mustCopy means a plain move cannot be done, as between volumes.
            switch (platform::moveWithoutReplacing(source.toStdString(), target.toStdString())) {
            case platform::MoveOutcome::moved:
                return;
            case platform::MoveOutcome::targetExists:
                continue;
            case platform::MoveOutcome::mustCopy:
                // Copies, then deletes only what was copied; whatever the copy skipped stays at
                // the source.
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

// E.g. with `report.pdf` taken this gives `report (1).pdf`, then `report (2).pdf`; a name with no
// dot gets ` (1)` at its end, and `.bashrc` (dot at 0) gets ` (1).bashrc`.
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

// Every item is resolved on the main thread first, so one item of an unshared place refuses the
// whole request before anything is trashed.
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
    // Once a folder is in the trash, what was inside it is gone from here: [a, a/b] and [a/b, a]
    // both trash `a` with everything in it, and neither counts `a/b` as kept.
    auto work = startOn(&_workers, [recycler = _recycler, paths = _outermost(paths)] {
        try {
            return recycler(paths);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Dorvo: recycling failed: ") + QString::fromUtf8(error.what()));
            return false;
        }
    });
    auto outcome = co_await work;
    // A false from the recycler, or an exception it threw (logged on the worker), becomes 409.
    if (!outcome.take())
        throw DorvoException(localWords("Windows kept some of those files"), 409);
    // `deleted` counts the items asked for, before _outermost merged nested ones.
    co_return Json{{"deleted", items.size()}, {"recycle", true}};
}

// Keeps each path that is not inside another path of the list and, of exact duplicates, only the
// first; survivors keep their input order. E.g. [a/b, a, a] gives [a]: `a/b` is inside `a`, and
// the second `a` matches the first with j < i.
std::vector<QString> PcFiles::_outermost(const std::vector<QString>& paths)
{
    // Compared as resolved, not through links: trashing a link is not trashing its target.
    std::vector<QString> keys;
    for (const auto& path : paths)
        keys.push_back(canonicalForm(path));
    std::vector<QString> out;
    for (size_t i = 0; i < paths.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < paths.size() && !covered; ++j) {
            if (j == i)
                continue;
            covered = insideFolder(keys[i], keys[j]) || (keys[i] == keys[j] && j < i);
        }
        if (!covered)
            out.push_back(paths[i]);
    }
    return out;
}

} // namespace dorvo
