/*
 * Serves thumbnail bytes per key from a least-recently-used list indexed by a hash, shares one
 * fetch among all callers of a key through a future, and caps running fetches with a slot counter
 * and a stack of waiters. get tries the cache, then the no-thumbnail set, then joins or starts a
 * detached _fetch. _fetch takes a slot, runs the caller's fetch, stores non-empty bytes and
 * records 404 or 415 refusals, then frees the slot, drops the in-flight entry and completes the
 * promise.
 */
#include "core/files/remote_thumbs.h"

#include "core/base/detached.h"
#include "core/base/dorvo_exception.h"

#include <QCoro/QCoroFuture>

namespace dorvo {
namespace {
// The refusals that mean the peer has no thumbnail for that file and never will this run.
bool meansNoThumb(const DorvoException& refused)
{
    // A refusal that carries no status counts as 0, so it is not remembered and a later call asks
    // again.
    const auto status = refused.status().value_or(0);
    return status == 404 || status == 415;
}
} // namespace

RemoteThumbs& RemoteThumbs::I()
{
    static RemoteThumbs instance;
    return instance;
}

QCoro::Task<std::optional<QByteArray>> RemoteThumbs::get(QString key, Fetch fetch)
{
    if (auto bytes = _cachedAndTouched(key))
        co_return bytes;
    if (_noThumb.contains(key))
        co_return std::nullopt;
    // For a key not in flight this is a default future, replaced just below.
    auto pending = _inflight.value(key);
    if (!_inflight.contains(key)) {
        auto result = std::make_shared<QPromise<std::optional<QByteArray>>>();
        result->start();
        pending = result->future();
        // Inserted before the fetch starts, because the fetch may run to its end and remove the
        // entry before startDetached returns.
        _inflight.insert(key, pending);
        startDetached(_fetch(key, std::move(fetch), std::move(result)));
    }
    co_return co_await pending;
}

QCoro::Task<> RemoteThumbs::_fetch(QString key, Fetch fetch,
                                   std::shared_ptr<QPromise<std::optional<QByteArray>>> result)
{
    // Counts fetches started, including those still waiting for a slot.
    ++_fetches;
    co_await acquire();
    std::optional<QByteArray> bytes;
    try {
        auto fetched = co_await fetch();
        if (!fetched.isEmpty()) {
            _store(key, fetched);
            bytes = std::move(fetched);
        }
    } catch (const DorvoException& refused) {
        if (meansNoThumb(refused))
            _noThumb.insert(key);
    } catch (...) {
        // Away, too slow or a broken reply: a later call asks again.
    }
    // The slot is freed and the entry dropped before the promise finishes, so the callers it
    // resumes already see the cache or no-thumbnail set updated and the key no longer in flight.
    release();
    _inflight.remove(key);
    result->addResult(std::move(bytes));
    result->finish();
}

QCoro::Task<> RemoteThumbs::acquire()
{
    if (_running < fetchSlots) {
        ++_running;
        co_return;
    }
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    _waiting.push_back(waiter);
    // The releaser's slot passes to this waiter; the running count stays as it is.
    co_await waiter->future();
}

void RemoteThumbs::release()
{
    if (_waiting.empty()) {
        --_running;
        return;
    }
    // The back of the vector is the latest caller of acquire, so waiters are served last in, first
    // out.
    const auto newest = _waiting.back();
    _waiting.pop_back();
    newest->finish();
}

std::optional<QByteArray> RemoteThumbs::_cachedAndTouched(const QString& key)
{
    const auto found = _byKey.constFind(key);
    if (found == _byKey.cend())
        return std::nullopt;
    // Splicing moves the node to the most recent end without invalidating the iterators held in
    // _byKey.
    _order.splice(_order.end(), _order, *found);
    return _order.back().second;
}

void RemoteThumbs::_store(const QString& key, QByteArray bytes)
{
    if (const auto found = _byKey.constFind(key); found != _byKey.cend()) {
        _bytes -= (*found)->second.size();
        _order.erase(*found);
        _byKey.erase(found);
    }
    _bytes += bytes.size();
    _order.emplace_back(key, std::move(bytes));
    _byKey.insert(key, std::prev(_order.end()));
    // A single entry stays even when it alone exceeds the byte limit; with 500 entries held, a
    // 501st store evicts the oldest.
    while (int(_order.size()) > cacheLimit || (_bytes > cacheBytesLimit && _order.size() > 1)) {
        _bytes -= _order.front().second.size();
        _byKey.remove(_order.front().first);
        _order.pop_front();
    }
}

} // namespace dorvo
