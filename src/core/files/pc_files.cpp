/*
 * Implements the PcFiles parts for roots, path resolution, destinations, previews and pulls. Each
 * request starts from shared(), which rebuilds the root list from the inbox callback and
 * SharedRoots on every call, so a root removed since the last call is refused with 404 by
 * _require. Path checks forward to the path rules; previews go to the video or the picture
 * thumbnailer by file kind; pulls flatten items into send sources, inline or on the private thread
 * pool that the destructor drains.
 */
#include "core/files/pc_files.h"

#include "core/base/dorvo_exception.h"
#include "core/base/worker.h"
#include "core/files/file_walk.h"
#include "core/files/path_rules.h"
#include "core/files/shared_roots.h"
#include "core/files/thumbs.h"
#include "core/transfers/send_sources.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace dorvo {
namespace {
// The id the inbox carries in shared(), whatever its folder path.
const QString inboxRootId = QStringLiteral("dorvo");

// The default Recycler: converts each path to std::string and hands the whole batch to the
// platform call, returning its result unchanged.
bool recycle(const std::vector<QString>& paths)
{
    std::vector<std::string> native;
    native.reserve(paths.size());
    for (const auto& path : paths)
        native.push_back(path.toStdString());
    return platform::moveToRecycleBin(native);
}
} // namespace

std::vector<FsItem> FsItem::listFromJson(const Json& items)
{
    // A throw discards items already parsed; the caller gets nothing partial.
    if (!items.is_array())
        throw std::invalid_argument("\"items\" is not a list");
    std::vector<FsItem> out;
    for (const auto& item : items) {
        if (!item.is_object())
            throw std::invalid_argument("an item is not an object");
        // "r" is required; when optionalText gives none for "p", it becomes "", the place's top.
        out.push_back({requireText(item, "r"), optionalText(item, "p").value_or(QString())});
    }
    return out;
}

// A null thumbnailer or videos falls back to a fresh Thumbnailer and the program-wide VideoThumbs;
// the recycler starts as the platform bin and can be swapped for tests.
PcFiles::PcFiles(SharedRoots& sharedRoots, std::unique_ptr<Thumbnailer> thumbnailer, std::function<QString()> inbox,
                 VideoThumbs* videos)
    : _sharedRoots(sharedRoots)
    , _thumbnailer(thumbnailer ? std::move(thumbnailer) : std::make_unique<Thumbnailer>())
    , _inbox(std::move(inbox))
    , _videos(videos ? videos : &VideoThumbs::I())
    , _recycler(recycle)
{
    // At most four disk jobs run at once.
    _workers.setMaxThreadCount(4);
}

PcFiles::~PcFiles()
{
    // Queued worker jobs finish before the pool goes.
    _workers.waitForDone();
}

// ---- Shared roots and paths ----

std::vector<SharedRoot> PcFiles::shared() const
{
    // The inbox path is read on every call, so a moved inbox shows at once.
    const QString inbox = _inbox();
    std::vector<SharedRoot> roots{{inboxRootId, QStringLiteral("Dorvo"), inbox}};
    for (auto& root : _sharedRoots.roots()) {
        // A shared folder that SharedRoots::sameFolder matches to the inbox is left out, so it is
        // not listed twice under two ids.
        if (!SharedRoots::sameFolder(root.path, inbox))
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
    // The roots are held in a local first, since findRoot's pointer is valid only while that
    // vector lives.
    const auto roots = shared();
    if (const auto* root = findRoot(roots, rootId))
        return *root;
    return std::nullopt;
}

SharedRoot PcFiles::_require(const QString& rootId) const
{
    if (auto root = rootOf(rootId))
        return *root;
    // refuse never returns, so nothing follows it.
    refuse("That folder is no longer shared", 404);
}

bool PcFiles::_isSaf(const SharedRoot& root)
{
    // The same "content:" prefix that resolveIn refuses.
    return root.path.startsWith(QLatin1String("content:"));
}

QString PcFiles::resolve(const QString& rootId, const QString& path, bool allowRoot) const
{
    return _resolveIn(_require(rootId), path, allowRoot);
}

QString PcFiles::_resolveIn(const SharedRoot& root, const QString& path, bool allowRoot)
{
    return resolveIn(root, path, allowRoot);
}

QString PcFiles::_real(const QString& absolutePath)
{
    return realPath(absolutePath);
}

QString PcFiles::_withoutLongPathPrefix(const QString& path)
{
    return withoutLongPathPrefix(path);
}

QString PcFiles::_canonical(const QString& path)
{
    return canonicalForm(path);
}

QString PcFiles::_checkName(const QString& name)
{
    return checkedName(name);
}

bool PcFiles::_hidden(const QString& pathOrName)
{
    // For a relative path only the last component is judged, so "a/.x" is hidden but ".a/x" is
    // not.
    if (hiddenName(lastComponent(pathOrName)))
        return true;
    // A bare name has no file to ask, so the hidden attribute is read only for absolute paths.
    if (QDir::isAbsolutePath(pathOrName))
        return platform::isHidden(pathOrName.toStdString());
    return false;
}

QString PcFiles::_readable(const QString& rootId, const QString& path) const
{
    // With allowRoot false, a place's top is refused rather than read.
    return _resolveIn(_require(rootId), path, false);
}

QString PcFiles::file(const QString& rootId, const QString& path) const
{
    const QString local = _readable(rootId, path);
    // Resolution proved something exists; this refuses a folder with the same 404.
    if (!QFileInfo(local).isFile())
        refuse("That file is gone", 404);
    return local;
}

QString PcFiles::_join(const QString& parent, const QString& name)
{
    return joinRelative(parent, name);
}

QString PcFiles::_parent(const QString& path)
{
    return parentOf(path);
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
    // A path that exists but is a file is refused as if it were gone.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        refuse("That folder isn't there anymore", 404);
    // `saf` stays empty: this program has no granted folders.
    return {folder, std::nullopt};
}

bool PcFiles::sharesFolder(const QString& folder) const
{
    // The folder is resolved first, so a link to a shared folder counts by its target.
    const QString real = realPath(folder);
    if (real.isEmpty() || !QFileInfo(real).isDir())
        return false;
    const QString wanted = canonicalForm(real);
    const auto roots = shared();
    return std::any_of(roots.begin(), roots.end(), [&wanted](const SharedRoot& root) {
        // A granted root has no path to compare and never matches.
        if (_isSaf(root))
            return false;
        const QString rootReal = realPath(root.path);
        const QString base = canonicalForm(rootReal);
        // Equal to a root or strictly inside one; a root whose real path cannot be found matches
        // nothing.
        return !rootReal.isEmpty() && (wanted == base || insideFolder(wanted, base));
    });
}

// ---- Previews ----

QCoro::Task<QByteArray> PcFiles::thumbnail(QString rootId, QString path, int size)
{
    const QString local = _readable(rootId, path);
    // Example: 10 becomes 64 and 4000 becomes 2048; videos are further capped at 512.
    size = std::clamp(size, 64, 2048);
    // A folder, a file of another kind, or a thumbnailer that yields nothing all fall through to
    // the 415 refusal.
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
    // Walks on the calling thread with no gathering, so it cannot be stopped.
    return _sourcesIn(shared(), items, nullptr);
}

QCoro::Task<std::vector<SendSource>> PcFiles::gatherSources(std::vector<FsItem> items)
{
    // The roots are read on this thread and copied into the job with the items, so the worker
    // touches neither SharedRoots nor this object.
    auto walking = onWorker(_workers, [roots = shared(), items = std::move(items)] {
        return _sourcesIn(roots, items, nullptr);
    });
    co_return co_await walking;
}

std::vector<SendSource> PcFiles::_sourcesIn(const std::vector<SharedRoot>& roots, const std::vector<FsItem>& items,
                                            Gathering* gathering)
{
    std::vector<SendSource> out;
    // With no gathering the walk is never stopped.
    const auto stopped = [gathering] { return gathering && gathering->stopped.load(); };
    for (const auto& item : items) {
        const SharedRoot* root = findRoot(roots, item.r);
        // An unknown id refuses the whole pull, even after earlier items were gathered.
        if (!root)
            refuse("That folder is no longer shared", 404);
        // allowRoot is true, so an item naming a place's top sends the whole place.
        const QFileInfo top(_resolveIn(*root, item.p, true));
        const auto add = [&](const QFileInfo& file) {
            // A bare file name is passed, so only the name rules apply, not the system's hidden
            // attribute.
            if (!_hidden(file.fileName())) {
                out.push_back(fileSource(file.filePath(), file.fileName(), file.size()));
                if (gathering)
                    ++gathering->found;
            }
            return !stopped();
        };
        // Something that is neither a file nor a folder adds nothing.
        if (top.isDir())
            walkFiles(top.filePath(), add);
        else if (top.isFile())
            add(top);
        // A stop during or between items discards everything found so far, so a stopped pull sends
        // nothing.
        if (stopped())
            return {};
    }
    return out;
}

} // namespace dorvo
