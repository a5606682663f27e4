/*
 * Turns each call of RemoteFiles into one request to the paired peer through PeerClient: the
 * helpers here build the route, query or JSON body, and turn the reply back into records. Listing
 * and search fetch raw bytes and decode them on the global thread pool; the other calls go through
 * `ask`, which awaits the client's decoded JSON reply. Thumbnails go through RemoteThumbs, which
 * is handed a key and a task that fetches the bytes.
 */
#include "core/files/remote_files.h"

#include "core/base/json_parse.h"
#include "core/files/pool_work.h"
#include "core/files/remote_thumbs.h"
#include "core/link/peer_client.h"

#include <QCoro/QCoroFuture>

namespace dorvo {
namespace {
const QString get = QStringLiteral("GET");
const QString post = QStringLiteral("POST");
const QString rootsRoute = QStringLiteral("/v1/fs/roots");
const QString listRoute = QStringLiteral("/v1/fs/list");
const QString searchRoute = QStringLiteral("/v1/fs/search");
const QString thumbRoute = QStringLiteral("/v1/fs/thumb");
const QString pullRoute = QStringLiteral("/v1/fs/pull");
const QString moveRoute = QStringLiteral("/v1/fs/move");
const QString copyRoute = QStringLiteral("/v1/fs/copy");
const QString deleteRoute = QStringLiteral("/v1/fs/delete");
const QString renameRoute = QStringLiteral("/v1/fs/rename");
const QString mkdirRoute = QStringLiteral("/v1/fs/mkdir");

// Built outside the coroutines: GCC 12 cannot keep QStringLiteral's array in a coroutine frame.
Query placeQuery(const QString& root, const QString& path)
{
    return {{QStringLiteral("r"), root}, {QStringLiteral("p"), path}};
}

Query searchQuery(const QString& text)
{
    return {{QStringLiteral("q"), text}};
}

// E.g. an entry with root `x` and path `a/b.jpg` at edge 256 gives r=x, p=a/b.jpg, s=256.
Query thumbQuery(const RemoteEntry& entry, int edge)
{
    auto query = placeQuery(entry.root, entry.path);
    query.append({QStringLiteral("s"), QString::number(edge)});
    return query;
}

// Only {"r", "p"} of each entry, in the caller's order.
Json itemsJson(const std::vector<RemoteEntry>& items)
{
    auto list = Json::array();
    for (const auto& item : items)
        list.push_back(DropFolder{item.root, item.path}.toJson());
    return list;
}

Json itemsBody(const std::vector<RemoteEntry>& items)
{
    return Json{{"items", itemsJson(items)}};
}

// Without `dest` the body has no "dest" key at all.
Json pullBody(const std::vector<RemoteEntry>& items, const std::optional<DropFolder>& dest)
{
    auto body = itemsBody(items);
    if (dest)
        body["dest"] = dest->toJson();
    return body;
}

// {"r", "p", "name"}: an entry to rename, or a folder to make a new one in.
Json namingBody(const QString& root, const QString& path, const QString& name)
{
    return Json{{"r", jsonText(root)}, {"p", jsonText(path)}, {"name", jsonText(name)}};
}

// The places of a roots reply: id and name; the path stays on the peer.
std::vector<SharedRoot> placesFromJson(const Json& reply)
{
    // A missing or non-array "roots" throws invalid_argument, and each element must carry text
    // "id" and "name" for requireText.
    const auto found = reply.find("roots");
    if (found == reply.end() || !found->is_array())
        throw std::invalid_argument("the reply has no list \"roots\"");
    std::vector<SharedRoot> roots;
    for (const auto& root : *found)
        roots.push_back(SharedRoot{requireText(root, "id"), requireText(root, "name"), QString()});
    return roots;
}

Json carryBody(const std::vector<RemoteEntry>& items, const QString& root, const QString& path)
{
    return Json{{"items", itemsJson(items)}, {"r", jsonText(root)}, {"p", jsonText(path)}};
}

// The peer and the arguments are held by value in the coroutine frame; with no `limit` the client
// applies its own default.
QCoro::Task<Json> ask(PeerClient* client, std::shared_ptr<const Peer> peer, QString method, QString path,
                      std::optional<Json> body, Query query = {},
                      std::optional<std::chrono::milliseconds> limit = std::nullopt)
{
    co_return co_await client->peerRequest(*peer, std::move(method), std::move(path), std::move(body), std::nullopt,
                                           std::move(query), limit);
}
// A listing or a search of thousands of rows takes long enough to decode that it would hold up
// the screens: the reply is fetched as bytes and decoded on a worker.
template<typename Result>
QCoro::Task<Result> fetchDecoded(PeerClient* client, std::shared_ptr<const Peer> peer, QString path, Query query,
                                 std::chrono::milliseconds limit, Result (*decode)(const Json&))
{
    // Only receiving the bytes happens on the calling thread; parsing and `decode` run on the
    // global pool, and an exception from either comes back in the Outcome and is rethrown by take.
    auto body = co_await client->peerBytes(*peer, std::move(path), std::move(query), limit);
    auto decoding = startOn(QThreadPool::globalInstance(),
                            [body = std::move(body), decode] { return decode(parseBoundedJson(body)); });
    auto decoded = co_await decoding;
    co_return decoded.take();
}

// A plain function with the signature that fetchDecoded expects for `decode`.
std::vector<RemoteEntry> listedEntries(const Json& reply)
{
    return entriesFromJson(reply);
}
} // namespace

// Uses the process-wide thumbnail cache from RemoteThumbs::I().
RemoteFiles::RemoteFiles(PeerClient& client, std::shared_ptr<const Peer> peer)
    : RemoteFiles(client, std::move(peer), RemoteThumbs::I())
{
}

RemoteFiles::RemoteFiles(PeerClient& client, std::shared_ptr<const Peer> peer, RemoteThumbs& thumbs)
    : _client(&client), _peer(std::move(peer)), _thumbs(&thumbs)
{
}

// Size and modified time are part of the key, so a changed file gets a new cache entry; modified
// is floored to whole milliseconds and written "null" when absent. E.g. size 1200, modified 1.5 s
// after the epoch, edge 256 gives `<peer>|<key>|1200|1500|256`.
QString RemoteFiles::thumbKey(const QString& peerId, const RemoteEntry& entry, int edge)
{
    const auto modified = entry.modified
                              ? QString::number(std::chrono::floor<std::chrono::milliseconds>(*entry.modified)
                                                    .time_since_epoch()
                                                    .count())
                              : QStringLiteral("null");
    const QChar bar = QLatin1Char('|');
    return peerId + bar + entry.key() + bar + QString::number(entry.size) + bar + modified + bar +
           QString::number(edge);
}

QCoro::Task<std::vector<SharedRoot>> RemoteFiles::roots() const
{
    const auto reply = co_await ask(_client, _peer, get, rootsRoute, std::nullopt);
    co_return placesFromJson(reply);
}

// A plain function returning the task of fetchDecoded, so the query is built outside any
// coroutine, as the note above placeQuery needs.
QCoro::Task<std::vector<RemoteEntry>> RemoteFiles::list(QString root, QString path) const
{
    return fetchDecoded(_client, _peer, listRoute, placeQuery(root, path), listLimit, &listedEntries);
}

QCoro::Task<SearchResult> RemoteFiles::search(QString query) const
{
    return fetchDecoded(_client, _peer, searchRoute, searchQuery(query), searchLimit, &SearchResult::fromJson);
}

QCoro::Task<std::optional<QByteArray>> RemoteFiles::thumb(RemoteEntry entry, int edge) const
{
    // Captures copies of what the request needs, with the thumbTimeout current at the time of the
    // call.
    auto fetch = [client = _client, peer = _peer, entry, edge, limit = thumbTimeout]() -> QCoro::Task<QByteArray> {
        co_return co_await client->peerBytes(*peer, thumbRoute, thumbQuery(entry, edge), limit);
    };
    co_return co_await _thumbs->get(thumbKey(_peer->id, entry, edge), std::move(fetch));
}

QCoro::Task<QString> RemoteFiles::pull(std::vector<RemoteEntry> items, std::optional<DropFolder> dest) const
{
    // The reply must carry text "transferId"; without it requireText throws.
    const auto reply = co_await ask(_client, _peer, post, pullRoute, pullBody(items, dest), {}, pullLimit);
    co_return requireText(reply, "transferId");
}

QCoro::Task<> RemoteFiles::move(std::vector<RemoteEntry> items, QString root, QString path) const
{
    // Move and copy send the same body and differ only in their route; both use carryLimit.
    co_await ask(_client, _peer, post, moveRoute, carryBody(items, root, path), {}, carryLimit);
}

QCoro::Task<> RemoteFiles::copy(std::vector<RemoteEntry> items, QString root, QString path) const
{
    co_await ask(_client, _peer, post, copyRoute, carryBody(items, root, path), {}, carryLimit);
}

QCoro::Task<> RemoteFiles::deleteItems(std::vector<RemoteEntry> items) const
{
    co_await ask(_client, _peer, post, deleteRoute, itemsBody(items), {},
                 deleteLimit);
}

QCoro::Task<std::optional<RemoteEntry>> RemoteFiles::rename(RemoteEntry entry, QString name) const
{
    // fromRow gives none when the reply row cannot be read as an entry.
    co_return RemoteEntry::fromRow(
        co_await ask(_client, _peer, post, renameRoute, namingBody(entry.root, entry.path, name)));
}

QCoro::Task<std::optional<RemoteEntry>> RemoteFiles::mkdir(QString root, QString path, QString name) const
{
    co_return RemoteEntry::fromRow(co_await ask(_client, _peer, post, mkdirRoute, namingBody(root, path, name)));
}

} // namespace dorvo
