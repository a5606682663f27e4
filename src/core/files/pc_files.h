#pragma once

#include "core/base/json_fields.h"
#include "core/records/places.h"
#include "core/records/remote_entry.h"
#include "core/records/send_source.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFileInfo;

namespace dorvo {

class SharedRoots;
class Thumbnailer;
class VideoThumbs;

// One entry named by a peer: a shared place and a "/"-separated path inside it ("" for the top).
struct FsItem {
    QString r;
    QString p;

    // A list of {"r", "p"} objects; "p" may be missing or null. Throws std::invalid_argument
    // when the value is not such a list.
    static std::vector<FsItem> listFromJson(const Json& items);
};

// Where an offer that names a shared folder lands: a folder on this PC. `saf` would be a
// granted folder of the phone build, which this program has none of.
struct FsDestination {
    std::optional<QString> dir;
    std::optional<QString> saf;
};

// What a paired phone (and this PC's own library) may see and do in the folders this PC shares.
// Every relative path from outside goes through `resolve`, which never yields a path outside the
// shared folder. Refusals are DorvoExceptions with the text and status a peer is shown; other
// file-system failures are std::runtime_error.
//
// Call it from the thread that owns the shared roots. The operations that take long (listing,
// search, move and copy, the trash, picture decoding) do their disk work on worker threads.
//
// Its parts live in files of their own: the path rules (path_rules.h), listing and search,
// file operations, and here the roots, destinations, previews and pulls.
class PcFiles {
public:
    // Moves absolute paths to the system's recycle bin; true when every one went.
    using Recycler = std::function<bool(const std::vector<QString>& paths)>;

    static constexpr int searchResultLimit = 200;
    static constexpr std::chrono::seconds searchTimeLimit{5};

    // `inbox` gives the inbox folder's current path. `videos` defaults to the program's one.
    PcFiles(SharedRoots& sharedRoots, std::unique_ptr<Thumbnailer> thumbnailer, std::function<QString()> inbox,
            VideoThumbs* videos = nullptr);
    ~PcFiles();

    PcFiles(const PcFiles&) = delete;
    PcFiles& operator=(const PcFiles&) = delete;

    // Roots: the inbox as "dorvo" first, then the shared folders except the inbox again.
    std::vector<SharedRoot> shared() const;
    // [{"id", "name"}, …] in the order of `shared`.
    Json roots() const;
    std::optional<SharedRoot> rootOf(const QString& rootId) const;
    SharedRoot _require(const QString& rootId) const;
    static bool _isSaf(const SharedRoot& root);

    // The absolute path (through any links) of `path` inside the root; see the checks in order
    // in the definition.
    QString resolve(const QString& rootId, const QString& path, bool allowRoot = false) const;
    static QString _resolveIn(const SharedRoot& root, const QString& path, bool allowRoot);
    // The path with links resolved, as the system writes it without long-path prefixes; empty
    // when it cannot be resolved.
    static QString _real(const QString& absolutePath);
    // Removes the long-path prefixes of Windows ("\\?\UNC\" becomes "\\", "\\?\" goes).
    static QString _withoutLongPathPrefix(const QString& path);
    // The form two real paths are compared in: absolute, normalised; lower-cased on Windows.
    static QString _canonical(const QString& path);
    static QString _checkName(const QString& name);
    // Whether peers must not see the entry: by its name, and for an absolute path also by the
    // system's hidden attribute.
    static bool _hidden(const QString& pathOrName);
    QString _readable(const QString& rootId, const QString& path) const;
    // The file for a raw download; refuses a folder or nothing as "That file is gone".
    QString file(const QString& rootId, const QString& path) const;

    static QString _join(const QString& parent, const QString& name);
    static QString _parent(const QString& path);

    // Listing and search.
    std::vector<RemoteEntry> children(const QString& rootId, const QString& path) const;
    static std::vector<RemoteEntry> _childrenIn(const SharedRoot& root, const QString& path);
    // The sorted listing, read on a worker.
    QCoro::Task<Json> list(QString rootId, QString path);
    static Json _listIn(const SharedRoot& root, const QString& path);
    static int _order(const RemoteEntry& a, const RemoteEntry& b);
    QCoro::Task<Json> search(QString query);
    static Json _searchIn(const std::vector<SharedRoot>& roots, const QString& query);
    static std::optional<RemoteEntry> _entry(const QString& rootId, const QString& path, const QFileInfo& info);

    // File operations.
    Json rename(const QString& rootId, const QString& path, const QString& name) const;
    Json mkdir(const QString& rootId, const QString& path, const QString& name) const;
    QCoro::Task<Json> transfer(std::vector<FsItem> items, QString rootId, QString path, bool copy);
    // The request "delete" (a reserved word in C++). An item inside another item of the same
    // request goes to the trash with it.
    QCoro::Task<Json> deleteItems(std::vector<FsItem> items);
    // The paths without repeats and without those that lie inside another of them, in order.
    static std::vector<QString> _outermost(const std::vector<QString>& paths);
    FsDestination destination(const QString& rootId, const QString& path) const;
    // Whether `folder` (a destination chosen earlier) is still a shared place or lies inside one,
    // and is there. Blocks on the file system.
    bool sharesFolder(const QString& folder) const;

    static void _transferFile(const SharedRoot& from, const QString& fromPath, const SharedRoot& to,
                              const QString& toPath, bool copy);
    // Copies a file or a folder tree to `target`, never replacing anything; links and hidden
    // entries are left out. Returns the source files it copied and the folders it went through
    // (deepest last), for a move that deletes what it carried.
    struct Copied {
        QStringList files;
        QStringList folders;
    };
    static Copied _copyEntity(const QString& source, const QString& target);
    static QString _unique(const QString& folder, const QString& name);

    // Previews.
    QCoro::Task<QByteArray> thumbnail(QString rootId, QString path, int size);
    Thumbnailer& thumbnailer() { return *_thumbnailer; }

    // What a pull sends: every file at or below each item (a place's top included), flattened,
    // without those whose own name is hidden. Folders are walked without following links and
    // without entering the inbox's parts folder.
    std::vector<SendSource> sources(const std::vector<FsItem>& items) const;
    // The same, walked on this object's disk workers: a pull of a large tree must not hold up
    // the server's event loop. Refusals reach the caller as `sources` throws them.
    QCoro::Task<std::vector<SendSource>> gatherSources(std::vector<FsItem> items);
    // The same among these roots, safe on any thread: counts the files in `gathering` (may be
    // null) and gives none once it was stopped.
    static std::vector<SendSource> _sourcesIn(const std::vector<SharedRoot>& roots, const std::vector<FsItem>& items,
                                              Gathering* gathering);

    void setRecyclerForTesting(Recycler recycler) { _recycler = std::move(recycler); }

private:
    SharedRoots& _sharedRoots;
    std::unique_ptr<Thumbnailer> _thumbnailer;
    std::function<QString()> _inbox;
    VideoThumbs* _videos;
    Recycler _recycler;
    // Disk work that may take long; kept apart from the picture decoders.
    QThreadPool _workers;
};

} // namespace dorvo
