/*
 * Keeps a list of other apps, taken from a JSON feed. The first refresh primes the list from the
 * cached copy, else from the built-in file. A refresh then fetches the feed from the site, unless
 * a fetch is already loading or the last success is under an hour old, applies the feed, and saves
 * its body as the new cache. Each applied feed replaces the list and emits changed, and so does
 * each change of the loading flag.
 */
#include "more_apps.h"

#include "core/base/detached.h"
#include "core/base/json_parse.h"
#include "core/base/log.h"
#include "core/base/save_file.h"
#include "links.h"
#include "platform/platform.h"
#include "site.h"
#include "web_client.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <initializer_list>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

// Only a successfully applied fetch sets the time, so after a failure the next refresh tries
// again.
constexpr auto freshFor = std::chrono::hours(1);
constexpr auto connectLimit = 8s;
constexpr auto replyLimit = 10s;

std::optional<MoreApps::Config>& instanceConfig()
{
    // Stays empty until configureInstance is called; I() falls back to the default config when
    // nothing was set before its first call.
    static std::optional<MoreApps::Config> config;
    return config;
}

std::optional<QString> nonEmptyText(const Json& object, const char* key)
{
    auto text = textIfPresent(object, key);
    // Text that is present but empty counts as absent.
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// A link of the feed counts only as an absolute address with one of `schemes` (QUrl keeps schemes
// in lower case): a feed or its cached copy must not make the program open or fetch local files,
// shares, scripts or whatever a custom scheme's handler does.
std::optional<QString> linkOf(const Json& object, const char* key, std::initializer_list<QLatin1String> schemes)
{
    auto text = nonEmptyText(object, key);
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    const bool allowed = std::find(schemes.begin(), schemes.end(), url.scheme()) != schemes.end();
    // A host is required too, so "market:details?id=x" without the two slashes is dropped.
    if (!url.isValid() || !allowed || url.host().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<quint32> colorFrom(std::optional<QString> text)
{
    if (!text)
        return std::nullopt;
    // For example, "#1A2B3C" becomes "1A2B3C", parses as 0x1A2B3C and is returned as 0xFF1A2B3C,
    // with full alpha.
    if (text->startsWith(QLatin1Char('#')))
        text->remove(0, 1);
    bool ok = false;
    const auto rgb = text->toUInt(&ok, 16);
    // toUInt would also take a sign or "0x"; only six plain digits count.
    const bool sixDigits = text->size() == 6
                           && std::all_of(text->begin(), text->end(), [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()) != 0; });
    if (!ok || !sixDigits)
        return std::nullopt;
    return 0xFF000000u | rgb;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    // An empty path, such as a cache with no support folder, reads as nothing without touching the
    // file system.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
} // namespace

std::optional<OstrelApp> OstrelApp::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = textIfPresent(value, "id");
    const auto name = nonEmptyText(value, "name");
    // The id may be empty but must be present, and the name must be non-empty; optional fields
    // that fail their checks become absent instead of rejecting the app.
    if (!id || !name)
        return std::nullopt;
    return OstrelApp{*id,
                     *name,
                     nonEmptyText(value, "tagline").value_or(QString()),
                     linkOf(value, "icon", {webLinkScheme}),
                     colorFrom(nonEmptyText(value, "color")),
                     linkOf(value, "play", {webLinkScheme, storeLinkScheme}),
                     linkOf(value, "web", {webLinkScheme})};
}

MoreApps::MoreApps(Config config, QObject* parent) : QObject(parent), _config(std::move(config)) {}

MoreApps& MoreApps::I()
{
    // Created once and never deleted; a configureInstance call after this first call has no
    // effect.
    static auto* instance = new MoreApps(instanceConfig().value_or(defaultConfig({}, {})));
    return *instance;
}

void MoreApps::configureInstance(Config config)
{
    instanceConfig() = std::move(config);
}

MoreApps::Config MoreApps::defaultConfig(const QString& dataDir, const QString& builtInFile)
{
    QString cache;
    try {
        // If appSupportDir throws, the cache path stays empty, and nothing is then read from or
        // saved to a cache.
        const auto dir = dataDir.isEmpty() ? QString::fromStdString(platform::appSupportDir()) : dataDir;
        cache = dir + QStringLiteral("/more_apps.json");
    } catch (const std::exception&) {
        // No application-support folder: nothing is cached.
    }
    return {cache, builtInFile, QUrl(siteUrl(QStringLiteral("/ostrel/dorvo/more-apps.json")))};
}

bool MoreApps::apply(const QByteArray& text)
{
    auto feed = tryParseBoundedJson(text);
    // Accepts either {"apps": [...]} or a bare array; an object without "apps" is rejected.
    if (feed && feed->is_object())
        feed = feed->contains("apps") ? std::optional<Json>((*feed)["apps"]) : std::nullopt;
    if (!feed || !feed->is_array())
        return false;
    std::vector<OstrelApp> apps;
    for (const auto& entry : *feed) {
        // Apps with neither a web link nor a store link are left out.
        auto app = OstrelApp::fromJson(entry);
        // The companion app has its own box in the settings.
        if (app && app->id != phoneAppId() && (app->web || app->play))
            apps.push_back(std::move(*app));
    }
    // The list is replaced even when the result is empty, so a valid feed with no usable entries
    // clears it.
    _apps = std::move(apps);
    Q_EMIT changed();
    return true;
}

void MoreApps::_prime()
{
    _primed = true;
    // The cache wins over the built-in file, which is tried only when the cache is missing or
    // fails to apply.
    for (const auto& path : {_config.cacheFile, _config.builtInFile}) {
        const auto text = readFile(path);
        if (text && apply(*text))
            return;
    }
}

QCoro::Task<> MoreApps::refresh()
{
    if (!_primed)
        _prime();
    // A list primed from the cache never counts as fresh, since only a fetch sets _fetchedAt.
    const bool fresh = _fetchedAt && now() - *_fetchedAt < freshFor;
    if (_loading || fresh)
        co_return;
    // Set before the await, so a second refresh during the fetch returns at once.
    _loading = true;
    Q_EMIT changed();
    auto fetching = _fetch();
    co_await fetching;
    _loading = false;
    Q_EMIT changed();
}

QCoro::Task<> MoreApps::_fetch()
{
    try {
        // GCC 12 destroys temporaries of a co_await expression twice: the task is a named local.
        auto fetching = fetch(_config.feed, connectLimit, replyLimit);
        const auto answer = co_await fetching;
        // A non-200 answer or a body that does not apply is ignored without a log line; the
        // current list stays and _fetchedAt stays unset.
        if (answer.status != 200 || !apply(answer.body))
            co_return;
        _fetchedAt = now();
        if (!_config.cacheFile.isEmpty()) {
            try {
                // Only a body that applied is cached, so a later prime reads a feed that is known
                // to parse.
                saveFileAtomically(_config.cacheFile, answer.body);
            } catch (const std::exception&) {
                // The next applied feed tries again.
            }
        }
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: more apps unavailable: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace dorvo
