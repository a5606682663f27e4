// The phone's own shared folders, and the hooks that let tests watch and hold what the PC asks
// of them.

#include "fake_phone.h"

#include "core/controller/server.h"
#include "core/link/http_exchange.h"

#include <QCoro/QCoroFuture>

namespace dorvo::testing {
namespace {
// Built outside the coroutines: GCC 12 cannot keep QStringLiteral's array in a coroutine frame.
QString pathOf(const HttpExchange& exchange)
{
    return exchange.queryValue(QStringLiteral("p"));
}
} // namespace

void FakePhone::share(const QStringList& folders)
{
    if (!_sharedRoots)
        _sharedRoots = std::make_unique<SharedRoots>();
    _sharedRoots->restore(true, folders);
    _controller->sharedRoots = _sharedRoots.get();
}

void FakePhone::holdThumbs()
{
    _holdingThumbs = true;
}

bool FakePhone::releaseThumb()
{
    if (_heldThumbs.empty())
        return false;
    const auto oldest = _heldThumbs.front();
    _heldThumbs.pop_front();
    oldest->finish();
    return true;
}

void FakePhone::releaseThumbs()
{
    _holdingThumbs = false;
    while (releaseThumb()) {
    }
}

void FakePhone::_recordFsRequests()
{
    auto& server = *_controller->server;
    const auto thumb = server.routeOf("GET", "/v1/fs/thumb");
    server.route("GET", "/v1/fs/thumb", [this, thumb](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        thumbsAsked.append(pathOf(exchange));
        if (_holdingThumbs) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            _heldThumbs.push_back(gate);
            co_await gate->future();
        }
        co_await thumb(exchange, std::move(peer));
    });
    // The pull answers as the phone does; the body is kept for the test. While the phone
    // shares nothing, the phone's own route refuses it.
    const auto pull = server.routeOf("POST", "/v1/fs/pull");
    server.route("POST", "/v1/fs/pull", [this, pull](HttpExchange& exchange, std::shared_ptr<Peer> peer) -> QCoro::Task<> {
        if (!_controller->offersBrowsing()) {
            co_await pull(exchange, std::move(peer));
            co_return;
        }
        const auto body = co_await _controller->server->_body(exchange);
        lastPullBody = body;
        const auto dest = body.find("dest");
        const auto to = dest != body.end() && dest->is_object() ? std::optional(*dest) : std::nullopt;
        auto pulling = _controller->pullToPeer(peer, body.value("items", Json()), to);
        const auto answer = co_await pulling;
        DorvoServer::_json(exchange, answer);
    });
}

} // namespace dorvo::testing
