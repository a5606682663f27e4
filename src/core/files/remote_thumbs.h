#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

// The thumbnails of every peer's files for the whole program: the most recently used kept in
// memory, at most 500 of them and 64 MiB of bytes (a peer's thumbnail may be up to 2 MiB), the keys a peer said it has no thumbnail for remembered for the rest of the run,
// one fetch per key however many callers ask, and at most four fetches at a time, the newest
// waiter served first (the cells that came into view last).
//
// Main thread only; nothing is locked.
class RemoteThumbs {
public:
    static constexpr int cacheLimit = 500;
    static constexpr qint64 cacheBytesLimit = 64 * 1024 * 1024;
    static constexpr int fetchSlots = 4;

    // Fetches the bytes of one thumbnail. Throws DorvoException for a refusal of the peer
    // (404 and 415 mean "no thumbnail"), anything else for a failure of the link.
    using Fetch = std::function<QCoro::Task<QByteArray>()>;

    // The instance every RemoteFiles uses unless given another.
    static RemoteThumbs& I();

    // The cached bytes of `key`, else those `fetch` brings. Never fails: a refusal or a broken
    // link gives none. Only a 404 or 415 refusal is remembered.
    QCoro::Task<std::optional<QByteArray>> get(QString key, Fetch fetch);

    // A slot for one fetch: waits while four are running. Every acquire is paired with a release.
    QCoro::Task<> acquire();
    // Hands the slot to the most recent waiter, else frees it.
    void release();

    // For tests and benches.
    int cached() const { return int(_order.size()); }
    qint64 cachedBytes() const { return _bytes; }
    bool holds(const QString& key) const { return _byKey.contains(key); }
    bool knowsNoThumb(const QString& key) const { return _noThumb.contains(key); }
    int inflight() const { return int(_inflight.size()); }
    int running() const { return _running; }
    int waiting() const { return int(_waiting.size()); }
    int fetches() const { return _fetches; }

private:
    using Order = std::list<std::pair<QString, QByteArray>>;

    std::optional<QByteArray> _cachedAndTouched(const QString& key);
    void _store(const QString& key, QByteArray bytes);
    QCoro::Task<> _fetch(QString key, Fetch fetch, std::shared_ptr<QPromise<std::optional<QByteArray>>> result);

    Order _order; // least recently used first
    QHash<QString, Order::iterator> _byKey;
    QSet<QString> _noThumb;
    QHash<QString, QFuture<std::optional<QByteArray>>> _inflight;
    std::vector<std::shared_ptr<QPromise<void>>> _waiting; // newest last
    qint64 _bytes = 0; // held in _order
    int _running = 0;
    int _fetches = 0;
};

} // namespace dorvo
