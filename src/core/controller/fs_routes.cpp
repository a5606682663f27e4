// The shared-folder routes of the server: what a paired phone may see and do in the folders
// this PC shares. Every path goes through PcFiles, whose refusals become the error replies.

#include "core/controller/dorvo.h"
#include "core/files/pc_files.h"
#include "core/controller/server.h"

#include <QFile>

#include <limits>

namespace dorvo {
namespace {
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

const Json& memberOrNull(const Json& object, const char* key)
{
    static const Json null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

std::vector<FsItem> itemsOf(const Json& body)
{
    return FsItem::listFromJson(memberOrNull(body, "items"));
}

// "s" as a decimal number of pixels; the default when it is missing or not a number. The
// service clamps it to the sizes it renders.
int thumbEdge(const QString& text)
{
    bool ok = false;
    const auto edge = text.toLongLong(&ok);
    if (!ok)
        return defaultThumbEdge;
    return int(std::clamp<qint64>(edge, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QCoro::Task<> streamFile(HttpExchange& exchange, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("could not open the file: " + file.errorString().toStdString());
    const auto length = file.size();
    co_await exchange.replyFrom(200, rawHeaders(), file, length);
}
} // namespace

QCoro::Task<> DorvoServer::_fs(HttpExchange& exchange, std::shared_ptr<Peer> peer)
{
    if (!controller.offersBrowsing()) {
        try {
            co_await exchange.discardBody();
        } catch (...) {
        }
        throw DorvoException(QStringLiteral("Browsing is turned off on ") + controller.me->name, 403);
    }
    PcFiles& files = *controller.files();
    const auto& method = exchange.method();
    const auto path = exchange.path();
    const QString r = exchange.queryValue(QStringLiteral("r"));
    const QString p = exchange.queryValue(QStringLiteral("p"));

    if (method == "GET") {
        if (path == "/v1/fs/roots") {
            _json(exchange, Json{{"roots", files.roots()}, {"name", jsonText(controller.me->name)}});
            co_return;
        }
        if (path == "/v1/fs/list") {
            _json(exchange, co_await files.list(r, p));
            co_return;
        }
        if (path == "/v1/fs/search") {
            _json(exchange, co_await files.search(exchange.queryValue(QStringLiteral("q"))));
            co_return;
        }
        if (path == "/v1/fs/thumb") {
            const auto edge = thumbEdge(exchange.queryValue(QStringLiteral("s")));
            _bytes(exchange, co_await files.thumbnail(r, p, edge), pngType());
            co_return;
        }
        if (path == "/v1/fs/raw") {
            co_await streamFile(exchange, files.file(r, p));
            co_return;
        }
    } else if (method == "POST") {
        if (path == "/v1/fs/pull") {
            const auto body = co_await _body(exchange);
            const auto& dest = memberOrNull(body, "dest");
            _json(exchange, controller.pullToPeer(peer, memberOrNull(body, "items"),
                                                  dest.is_object() ? std::optional(dest) : std::nullopt));
            co_return;
        }
        if (path == "/v1/fs/rename") {
            const auto body = co_await _body(exchange);
            _json(exchange, files.rename(requireText(body, "r"), requireText(body, "p"), requireText(body, "name")));
            co_return;
        }
        if (path == "/v1/fs/mkdir") {
            const auto body = co_await _body(exchange);
            _json(exchange, files.mkdir(requireText(body, "r"), optionalText(body, "p").value_or(QString()),
                                        requireText(body, "name")));
            co_return;
        }
        if (path == "/v1/fs/move" || path == "/v1/fs/copy") {
            const auto body = co_await _body(exchange);
            auto items = itemsOf(body);
            const auto target = requireText(body, "r");
            const auto folder = optionalText(body, "p").value_or(QString());
            _json(exchange, co_await files.transfer(std::move(items), target, folder, path == "/v1/fs/copy"));
            co_return;
        }
        if (path == "/v1/fs/delete") {
            const auto body = co_await _body(exchange);
            _json(exchange, co_await files.deleteItems(itemsOf(body)));
            co_return;
        }
    }
    _json(exchange, Json{{"error", "Not found"}}, 404);
}

} // namespace dorvo
