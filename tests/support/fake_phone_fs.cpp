// The fake phone's calls to the PC's shared-folder routes.

#include "fake_phone.h"

namespace dorvo::testing {
namespace {
// Body shared by move and copy: the items plus a target root "r", with "p" added only when given,
// so tests can also send a request that has no "p".
QCoro::Task<Json> carry(FakePhone& phone, QString route, Json items, QString r, std::optional<QString> p)
{
    Json body{{"items", std::move(items)}, {"r", jsonText(r)}};
    if (p)
        body["p"] = jsonText(*p);
    co_return co_await phone.call(QStringLiteral("POST"), route, std::move(body));
}
} // namespace

// Turns pairs into JSON objects, so {{"a", "x/y"}} gives [{"r":"a","p":"x/y"}]; no pairs give an
// empty array rather than null.
Json FakePhone::fsItems(std::initializer_list<std::pair<QString, QString>> items)
{
    Json list = Json::array();
    for (const auto& [r, p] : items)
        list.push_back(Json{{"r", jsonText(r)}, {"p", jsonText(p)}});
    return list;
}

QCoro::Task<Json> FakePhone::fsRoots()
{
    co_return co_await call(QStringLiteral("GET"), QStringLiteral("/v1/fs/roots"));
}

// "p" is always sent, empty for the root.
QCoro::Task<Json> FakePhone::fsList(QString r, QString p)
{
    // Lists are built before the await: GCC 12 cannot keep an initializer list across one.
    const Query query{{QStringLiteral("r"), r}, {QStringLiteral("p"), p}};
    co_return co_await call(QStringLiteral("GET"), QStringLiteral("/v1/fs/list"), std::nullopt, query);
}

QCoro::Task<Json> FakePhone::fsSearch(QString q)
{
    const Query query{{QStringLiteral("q"), q}};
    co_return co_await call(QStringLiteral("GET"), QStringLiteral("/v1/fs/search"), std::nullopt, query);
}

// Thumbnails and raw files come back as bytes, so they go through peerFetch instead of call, and
// must check the pairing themselves.
QCoro::Task<BytesReply> FakePhone::fsThumb(QString r, QString p, std::optional<QString> s)
{
    Query query{{QStringLiteral("r"), r}, {QStringLiteral("p"), p}};
    if (s)
        query.append({QStringLiteral("s"), *s});
    const auto peer = pc();
    if (!peer)
        throw std::logic_error("the phone is not paired");
    co_return co_await _controller->client->peerFetch(*peer, QStringLiteral("/v1/fs/thumb"), query);
}

QCoro::Task<BytesReply> FakePhone::fsRaw(QString r, QString p)
{
    const auto peer = pc();
    if (!peer)
        throw std::logic_error("the phone is not paired");
    const Query query{{QStringLiteral("r"), r}, {QStringLiteral("p"), p}};
    co_return co_await _controller->client->peerFetch(*peer, QStringLiteral("/v1/fs/raw"), query);
}

QCoro::Task<Json> FakePhone::fsRename(QString r, QString p, QString name)
{
    const Json body{{"r", jsonText(r)}, {"p", jsonText(p)}, {"name", jsonText(name)}};
    co_return co_await call(QStringLiteral("POST"), QStringLiteral("/v1/fs/rename"), body);
}

// "p" is added only when given, so a request without it can be tested.
QCoro::Task<Json> FakePhone::fsMkdir(QString r, std::optional<QString> p, QString name)
{
    Json body{{"r", jsonText(r)}};
    if (p)
        body["p"] = jsonText(*p);
    body["name"] = jsonText(name);
    co_return co_await call(QStringLiteral("POST"), QStringLiteral("/v1/fs/mkdir"), std::move(body));
}

QCoro::Task<Json> FakePhone::fsMove(Json items, QString r, std::optional<QString> p)
{
    // Hands back carry's task as it is; this function is not a coroutine.
    return carry(*this, QStringLiteral("/v1/fs/move"), std::move(items), std::move(r), std::move(p));
}

QCoro::Task<Json> FakePhone::fsCopy(Json items, QString r, std::optional<QString> p)
{
    return carry(*this, QStringLiteral("/v1/fs/copy"), std::move(items), std::move(r), std::move(p));
}

QCoro::Task<Json> FakePhone::fsDelete(Json items)
{
    const Json body{{"items", std::move(items)}};
    co_return co_await call(QStringLiteral("POST"), QStringLiteral("/v1/fs/delete"), body);
}

// "dest" is passed along unchanged, whatever JSON the test gives.
QCoro::Task<Json> FakePhone::fsPull(Json items, std::optional<Json> dest)
{
    Json body{{"items", std::move(items)}};
    if (dest)
        body["dest"] = std::move(*dest);
    co_return co_await call(QStringLiteral("POST"), QStringLiteral("/v1/fs/pull"), std::move(body));
}

} // namespace dorvo::testing
