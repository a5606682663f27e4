// The shared-folder routes of the server: what a paired phone may see and do in the folders
// this PC shares. Every path goes through PcFiles, whose refusals become the error replies.

#include "core/controller/dorvo.h"
#include "core/files/pc_files.h"
#include "core/controller/server.h"

#include <QFile>

#include <limits>

namespace dorvo {
namespace {
// Edge used when the query has no "s" or it does not parse as a whole number.
constexpr int defaultThumbEdge = 256;

// Built outside the coroutines: GCC 12 cannot keep QByteArrayLiteral's array in a coroutine frame.
HttpHeaders rawHeaders()
{
    return {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")}};
}

QByteArray pngType()
{
    return QByteArrayLiteral("image/png");
}

// Missing keys yield a reference to one function-local static null, so the returned reference
// stays valid after the call. nlohmann's find on a non-object body also gives end(), so that case
// yields null too.
const Json& memberOrNull(const Json& object, const char* key)
{
    static const Json null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// A body without "items" passes null to FsItem::listFromJson.
std::vector<FsItem> itemsOf(const Json& body)
{
    return FsItem::listFromJson(memberOrNull(body, "items"));
}

// "s" as a decimal number of pixels; the default when it is missing or not a number. The
// service clamps it to the sizes it renders.
int thumbEdge(const QString& text)
{
    // toLongLong fails on empty, non-numeric or fractional text, so "abc" or "12.5" gives 256. A
    // huge value such as "99999999999" is clamped to INT_MAX, and "-5" passes through as -5,
    // before the service clamps it.
    bool ok = false;
    const auto edge = text.toLongLong(&ok);
    if (!ok)
        return defaultThumbEdge;
    return int(std::clamp<qint64>(edge, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The size is read before the reply starts, so it fixes the length sent. A file that cannot be
// opened throws a plain runtime_error, which the server's error path turns into a 500 reply.
QCoro::Task<> streamFile(HttpExchange& exchange, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("could not open the file: " + file.errorString().toStdString());
    const auto length = file.size();
    co_await exchange.replyFrom(200, rawHeaders(), file, length);
}
} // namespace

// Every /v1/fs route, the catch-all included, runs through this gate. With browsing off, the body
// is drained and any failure while draining is swallowed, so the 403 naming this PC is the error
// that reaches the reply.
QCoro::Task<> DorvoServer::_fs(HttpExchange& exchange, std::shared_ptr<Peer> peer, const FsRoute& handler)
{
    if (!controller.offersBrowsing()) {
        try {
            co_await exchange.discardBody();
        } catch (...) {
        }
        throw DorvoException(QStringLiteral("Browsing is turned off on ") + controller.me->name, 403);
    }
    // Handlers receive the PcFiles from the controller by reference; its refusals propagate out of
    // here as thrown errors.
    co_await handler(exchange, std::move(peer), *controller.files());
}

void DorvoServer::addFsRoutes()
{
    // Wraps an FsRoute in an ordinary Route that always calls _fs, so no fs handler can be
    // registered without the browsing check.
    const auto fs = [this](const QByteArray& method, const QByteArray& path, FsRoute handler) {
        route(method, path, [this, handler = std::move(handler)](HttpExchange& exchange, std::shared_ptr<Peer> peer) {
            return _fs(exchange, std::move(peer), handler);
        });
    };
    // Shared readers for the "r" and "p" query values used by list, thumb and raw.
    const auto r = [](const HttpExchange& exchange) { return exchange.queryValue(QStringLiteral("r")); };
    const auto p = [](const HttpExchange& exchange) { return exchange.queryValue(QStringLiteral("p")); };

    fs("GET", "/v1/fs/roots", [this](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        _json(exchange, Json{{"roots", files.roots()}, {"name", jsonText(controller.me->name)}});
        co_return;
    });
    fs("GET", "/v1/fs/list", [r, p](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        _json(exchange, co_await files.list(r(exchange), p(exchange)));
        co_return;
    });
    // Searches with the "q" query value.
    fs("GET", "/v1/fs/search", [](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        _json(exchange, co_await files.search(exchange.queryValue(QStringLiteral("q"))));
    });
    fs("GET", "/v1/fs/thumb", [r, p](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        const auto edge = thumbEdge(exchange.queryValue(QStringLiteral("s")));
        _bytes(exchange, co_await files.thumbnail(r(exchange), p(exchange), edge), pngType());
    });
    fs("GET", "/v1/fs/raw", [r, p](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        co_await streamFile(exchange, files.file(r(exchange), p(exchange)));
    });
    // "dest" reaches pullToPeer only when it is a JSON object. A missing key, or a string or array
    // there, becomes nullopt.
    fs("POST", "/v1/fs/pull", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer, PcFiles&) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        const auto& dest = memberOrNull(body, "dest");
        auto pulling = controller.pullToPeer(peer, memberOrNull(body, "items"),
                                             dest.is_object() ? std::optional(dest) : std::nullopt);
        const auto answer = co_await pulling;
        _json(exchange, answer);
    });
    fs("POST", "/v1/fs/rename", [this](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        _json(exchange, files.rename(requireText(body, "r"), requireText(body, "p"), requireText(body, "name")));
    });
    // A missing "p" becomes an empty QString.
    fs("POST", "/v1/fs/mkdir", [this](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        _json(exchange, files.mkdir(requireText(body, "r"), optionalText(body, "p").value_or(QString()),
                                    requireText(body, "name")));
    });
    // One lambda serves both routes; copy false registers /v1/fs/move and copy true registers
    // /v1/fs/copy.
    for (const bool copy : {false, true}) {
        fs("POST", copy ? "/v1/fs/copy" : "/v1/fs/move",
           [this, copy](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
               const auto body = co_await _body(exchange);
               auto items = itemsOf(body);
               const auto target = requireText(body, "r");
               const auto folder = optionalText(body, "p").value_or(QString());
               // "r" is required and "p" defaults to empty. The parsed items are moved into
               // transfer.
               _json(exchange, co_await files.transfer(std::move(items), target, folder, copy));
           });
    }
    fs("POST", "/v1/fs/delete", [this](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles& files) -> QCoro::Task<> {
        const auto body = co_await _body(exchange);
        _json(exchange, co_await files.deleteItems(itemsOf(body)));
    });
    // Any other path under /v1/fs/ is unknown, once browsing is on.
    static const FsRoute notFound = [](HttpExchange& exchange, std::shared_ptr<Peer>, PcFiles&) -> QCoro::Task<> {
        _json(exchange, Json{{"error", "Not found"}}, 404);
        co_return;
    };
    routePrefix("/v1/fs/", [this](HttpExchange& exchange, std::shared_ptr<Peer> peer) {
        return _fs(exchange, std::move(peer), notFound);
    });
}

} // namespace dorvo
