#include "core/files/library.h"

#include "core/base/dorvo_exception.h"
#include "core/base/open_refusal.h"
#include "core/base/worker.h"
#include "core/controller/dorvo.h"
#include "core/files/path_rules.h"
#include "core/files/pc_files.h"
#include "core/files/pool_work.h"
#include "core/files/thumbs.h"
#include "core/transfers/send_sources.h"
#include "platform/platform.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace dorvo {
namespace {
// The shared-folder service, which exists once the settings are attached to the controller.
PcFiles& need(Dorvo& controller)
{
    if (auto* files = controller.files())
        return *files;
    throw DorvoException(QStringLiteral("Folders are still loading"));
}

std::vector<FsItem> fsItems(const std::vector<RemoteEntry>& entries)
{
    std::vector<FsItem> items;
    items.reserve(entries.size());
    for (const auto& entry : entries)
        items.push_back(FsItem{entry.root, entry.path});
    return items;
}

// The refusals are raised outside the coroutines: GCC 12 cannot keep QStringLiteral's array in a
// coroutine frame.
[[noreturn]] void noLongerShared()
{
    throw DorvoException(QStringLiteral("That folder is no longer shared"), 404);
}

[[noreturn]] void stoppedGathering()
{
    throw DorvoException(QStringLiteral("Stopped gathering files — nothing was sent"));
}

[[noreturn]] void nothingToSend()
{
    throw DorvoException(QStringLiteral("Nothing to send in there"));
}

// Either side: nothing is asked of the back end when a folder would go into itself.
void refuseIntoItself(const std::vector<RemoteEntry>& items, const QString& root, const QString& path, bool copy)
{
    for (const auto& item : items) {
        if (item.root == root && !normalRelative(item.path).isEmpty() && withinItself(item.path, path))
            throw DorvoException(QString::fromLatin1(intoItselfText(copy)), 400);
    }
}

[[noreturn]] void pickOtherDevice()
{
    throw DorvoException(QStringLiteral("Pick a folder on the other device"));
}

QCoro::Task<std::vector<RemoteEntry>> listLocal(Dorvo* controller, QString root, QString path)
{
    const auto place = need(*controller).rootOf(root);
    if (!place)
        noLongerShared();
    // A folder of many entries, or one on a network share that does not answer, must not hold
    // up the event loop: the disk is read and the rows sorted on a worker.
    auto listing = startOn(QThreadPool::globalInstance(), [place = *place, path] {
        auto entries = PcFiles::_childrenIn(place, path);
        Library::sortLocal(entries);
        return entries;
    });
    auto listed = co_await listing;
    co_return listed.take();
}

QCoro::Task<std::optional<QByteArray>> previewLocal(Dorvo* controller, RemoteEntry entry, int edge)
{
    try {
        auto bytes = co_await need(*controller).thumbnail(entry.root, entry.path, edge);
        if (!bytes.isEmpty())
            co_return bytes;
    } catch (...) {
        // A preview that cannot be made is simply not shown.
    }
    co_return std::nullopt;
}

std::optional<QString> localPath(Dorvo& controller, const RemoteEntry& entry)
{
    auto& files = need(controller);
    if (!files.rootOf(entry.root))
        return std::nullopt;
    return files.resolve(entry.root, entry.path);
}

QCoro::Task<std::vector<SharedRoot>> rootsLocal(Dorvo* controller)
{
    auto* files = controller->files();
    co_return files ? files->shared() : std::vector<SharedRoot>{};
}

QCoro::Task<SearchResult> searchLocal(Dorvo* controller, QString query)
{
    co_return SearchResult::fromJson(co_await need(*controller).search(query));
}

QCoro::Task<std::optional<QByteArray>> noPreview()
{
    co_return std::nullopt;
}

QCoro::Task<> carryLocal(Dorvo* controller, std::vector<FsItem> items, QString root, QString path, bool copy)
{
    co_await need(*controller).transfer(std::move(items), root, path, copy);
}

QCoro::Task<> deleteLocal(Dorvo* controller, std::vector<FsItem> items)
{
    co_await need(*controller).deleteItems(std::move(items));
}

QCoro::Task<std::optional<RemoteEntry>> renameLocal(Dorvo* controller, RemoteEntry entry, QString name)
{
    co_return RemoteEntry::fromRow(need(*controller).rename(entry.root, entry.path, name));
}

QCoro::Task<std::optional<RemoteEntry>> mkdirLocal(Dorvo* controller, QString root, QString path, QString name)
{
    co_return RemoteEntry::fromRow(need(*controller).mkdir(root, path, name));
}
} // namespace

Library::Library(Dorvo& controller) : _controller(&controller) {}

Library::Library(Dorvo& controller, std::shared_ptr<Peer> peer) : _controller(&controller), _peer(std::move(peer))
{
    if (_peer)
        _remote.emplace(*controller.client, _peer);
}

bool Library::recycles() const
{
    return !_peer || _peer->platform == QLatin1String("windows");
}

bool Library::online() const
{
    return !_peer || (_peer->online() && _peer->browse);
}

void Library::sortLocal(std::vector<RemoteEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RemoteEntry& a, const RemoteEntry& b) { return PcFiles::_order(a, b) < 0; });
}

QCoro::Task<std::vector<SharedRoot>> Library::roots() const
{
    if (_remote)
        return _remote->roots();
    return rootsLocal(_controller);
}

QCoro::Task<std::vector<RemoteEntry>> Library::list(QString root, QString path) const
{
    if (_remote)
        return _remote->list(std::move(root), std::move(path));
    return listLocal(_controller, std::move(root), std::move(path));
}

QCoro::Task<SearchResult> Library::search(QString query) const
{
    if (_remote)
        return _remote->search(std::move(query));
    return searchLocal(_controller, std::move(query));
}

QCoro::Task<std::optional<QByteArray>> Library::preview(RemoteEntry entry, int edge) const
{
    if (entry.folder || !canPreview(entry.name))
        return noPreview();
    if (_remote)
        return _remote->thumb(std::move(entry), edge);
    return previewLocal(_controller, std::move(entry), edge);
}

QCoro::Task<std::optional<QString>> Library::materialize(RemoteEntry entry) const
{
    // Places given as content addresses exist only in the phone build: every place of this
    // program is a folder of the file system, resolved directly.
    std::optional<QString> path;
    if (!_remote && !entry.folder)
        path = localPath(*_controller, entry);
    co_return path;
}

QCoro::Task<> Library::open(RemoteEntry entry) const
{
    if (const auto path = co_await materialize(std::move(entry)))
        openOrRefuse([&path] { platform::openFile(path->toStdString()); });
}

QCoro::Task<std::optional<QString>> Library::deliver(std::vector<RemoteEntry> items, Library target, QString root,
                                                     QString path, bool copy, bool send,
                                                     std::shared_ptr<Gathering> gathering) const
{
    if (!send) {
        refuseIntoItself(items, root, path, copy);
        if (copy)
            co_await this->copy(std::move(items), std::move(root), std::move(path));
        else
            co_await move(std::move(items), std::move(root), std::move(path));
        co_return std::nullopt;
    }
    if (isLocal() == target.isLocal())
        pickOtherDevice();
    const DropFolder dest{root, path};
    if (_remote)
        co_return co_await _remote->pull(std::move(items), dest);
    if (!gathering)
        gathering = std::make_shared<Gathering>();
    // This library may be gone once the walk is done; the controller lives for the process.
    Dorvo* controller = _controller;
    // A folder of many files takes long to walk: not on the event loop.
    auto walking = onWorker([roots = need(*controller).shared(), fs = fsItems(items), gathering] {
        return PcFiles::_sourcesIn(roots, fs, gathering.get());
    });
    auto sources = co_await walking;
    if (gathering->stopped)
        stoppedGathering();
    if (sources.empty())
        nothingToSend();
    const auto transfer = controller->send(target.peer(), std::move(sources), dest);
    // A copy: QCoro 0.8 moves from the value given to co_return, which would empty the id of the
    // transfer that is running.
    QString transferId = transfer->transferId;
    co_return transferId;
}

QCoro::Task<QString> Library::sendFiles(QStringList paths, QString root, QString path,
                                        std::shared_ptr<Gathering> gathering) const
{
    if (!_peer)
        pickOtherDevice();
    if (!gathering)
        gathering = std::make_shared<Gathering>();
    // This library may be gone once the walk is done; the controller and the peer record live on.
    Dorvo* controller = _controller;
    const auto peer = _peer;
    auto walking = gatherSources(std::move(paths), gathering);
    auto sources = co_await walking;
    if (gathering->stopped)
        stoppedGathering();
    if (sources.empty())
        nothingToSend();
    std::optional<DropFolder> dest;
    if (!root.isEmpty())
        dest = DropFolder{root, path};
    const auto transfer = controller->send(peer, std::move(sources), std::move(dest));
    // A copy: QCoro 0.8 moves from the value given to co_return.
    QString transferId = transfer->transferId;
    co_return transferId;
}

QCoro::Task<> Library::move(std::vector<RemoteEntry> items, QString root, QString path) const
{
    if (_remote)
        return _remote->move(std::move(items), std::move(root), std::move(path));
    return carryLocal(_controller, fsItems(items), std::move(root), std::move(path), false);
}

QCoro::Task<> Library::copy(std::vector<RemoteEntry> items, QString root, QString path) const
{
    if (_remote)
        return _remote->copy(std::move(items), std::move(root), std::move(path));
    return carryLocal(_controller, fsItems(items), std::move(root), std::move(path), true);
}

QCoro::Task<> Library::deleteItems(std::vector<RemoteEntry> items) const
{
    if (_remote)
        return _remote->deleteItems(std::move(items));
    return deleteLocal(_controller, fsItems(items));
}

QCoro::Task<std::optional<RemoteEntry>> Library::rename(RemoteEntry entry, QString name) const
{
    if (_remote)
        return _remote->rename(std::move(entry), std::move(name));
    return renameLocal(_controller, std::move(entry), std::move(name));
}

QCoro::Task<std::optional<RemoteEntry>> Library::mkdir(QString root, QString path, QString name) const
{
    if (_remote)
        return _remote->mkdir(std::move(root), std::move(path), std::move(name));
    return mkdirLocal(_controller, std::move(root), std::move(path), std::move(name));
}

} // namespace dorvo
