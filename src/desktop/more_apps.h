#pragma once

#include "core/base/clock.h"
#include "core/base/json_fields.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace dorvo {

// One of the maker's other apps, as the app-list feed describes it.
struct OstrelApp {
    QString id;
    QString name;
    QString tagline;
    std::optional<QString> icon;
    std::optional<quint32> color; // ARGB, always opaque
    std::optional<QString> play;
    std::optional<QString> web;

    // None unless `value` is an object with a text "id" and a non-empty text "name". Optional
    // members count only as non-empty texts; "color" as six hex digits, with or without "#";
    // "icon" and "web" as https addresses, "play" as an https or a store ("market:") address.
    static std::optional<OstrelApp> fromJson(const Json& value);
};

// The list of the maker's other apps shown in the settings: the feed read at most once an hour,
// the last applied feed cached in more_apps.json, and the copy shipped in the assets before
// either exists. Notifies through `changed()`. Lives on the event loop's thread.
class MoreApps : public QObject {
    Q_OBJECT

public:
    struct Config {
        QString cacheFile;   // more_apps.json; empty: nothing cached
        QString builtInFile; // the shipped copy
        QUrl feed;
    };

    explicit MoreApps(Config config, QObject* parent = nullptr);

    // The process-wide list, made on first use with the configuration given before.
    static MoreApps& I();
    static void configureInstance(Config config);
    // The program's own: the maker's feed, the cache in `dataDir` (empty: the application-support
    // folder) and the shipped copy `builtInFile`.
    static Config defaultConfig(const QString& dataDir, const QString& builtInFile);

    const std::vector<OstrelApp>& apps() const { return _apps; }
    bool loading() const { return _loading; }

    // Reads the cached or shipped list the first time, then fetches the feed unless a fetch
    // succeeded within the hour. Never fails: a failed fetch is logged and keeps the list.
    QCoro::Task<> refresh();

    // Replaces the list with the feed `text` (an array of apps, or an object holding one as
    // "apps"); false, keeping the list, when the text is not such a feed.
    bool apply(const QByteArray& text);

Q_SIGNALS:
    void changed();

private:
    void _prime();
    QCoro::Task<> _fetch();

    Config _config;
    std::vector<OstrelApp> _apps;
    bool _loading = false;
    std::optional<Time> _fetchedAt;
    bool _primed = false;
};

} // namespace dorvo
