/*
 * Turns the release feed's JSON into a Release and compares versions. readRelease reads the
 * top-level version, build and notes, checks the "windows" download and this system's download,
 * then either replaces version, build and digest with the verified signed manifest or, without a
 * package key, keeps the feed's own values. The helpers each turn one member into a value or throw
 * BadReleaseFeed, so one malformed field rejects the whole feed.
 */
#include "release.h"

#include "core/base/json_parse.h"
#include "release_manifest.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace dorvo {
namespace {
const Json& member(const Json& object, const char* key)
{
    // A missing key yields a reference to this shared null value, so callers see absent members as
    // null without a copy.
    static const Json absent;
    const auto found = object.find(key);
    return found == object.end() ? absent : *found;
}

QString text(const Json& value)
{
    if (!value.is_string())
        throw BadReleaseFeed();
    return QString::fromStdString(value.get<std::string>());
}

// Null or absent gives 0; a fraction is truncated, 41.9 becomes 41. The 9e15 bound stays below
// 2^53, where every double is still an exact integer.
qint64 buildOf(const Json& value)
{
    if (value.is_null())
        return 0;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_number())
        throw BadReleaseFeed();
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::abs(number) > 9e15)
        throw BadReleaseFeed();
    return qint64(std::trunc(number));
}

// Never throws: a single text becomes a one-line list, non-text items in an array are skipped, and
// any other value gives an empty list.
QStringList notesOf(const Json& value)
{
    if (value.is_string())
        return {text(value)};
    QStringList notes;
    if (value.is_array()) {
        for (const auto& note : value)
            if (note.is_string())
                notes << text(note);
    }
    return notes;
}

QUrl httpsUrl(const Json& download)
{
    if (!download.is_object())
        throw BadReleaseFeed();
    const QUrl url(text(member(download, "url")), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw BadReleaseFeed();
    return url;
}

// Only a text of exactly 64 characters counts; anything else gives none rather than an error.
std::optional<QString> digestOf(const Json& download)
{
    const auto& value = member(download, "sha256");
    if (!value.is_string() || value.get<std::string>().size() != 64)
        return std::nullopt;
    return text(value).toLower();
}

// Absent or null gives none; a present value that is not text, or is not strict base64, throws.
std::optional<QByteArray> base64Member(const Json& download, const char* key)
{
    const auto& value = member(download, key);
    if (value.is_null())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text(value).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw BadReleaseFeed();
    return *decoded;
}

// Version, build and digest as the maker signed them for this system.
void applyManifest(Release& release, const Json& download, const QString& downloadKey, const QByteArray& packageKey)
{
    const auto manifest = base64Member(download, "manifest");
    const auto signature = base64Member(download, "manifestSig");
    if (!manifest || !signature)
        throw UntrustedRelease("the download has no signed release manifest");
    const auto read = verifiedManifest(*manifest, *signature, packageKey, downloadKey);
    release.version = read.version;
    release.build = read.build;
    release.sha256 = read.sha256;
    release.verified = true;
}

// "2.10.3-beta" gives {2, 10, 3}; "2.1" gives {2, 1, 0}; a piece such as "v2" is not a number and
// counts as 0.
std::array<qint64, 3> leadingNumbers(const QString& version)
{
    static const QRegularExpression separators(QStringLiteral("[.+-]"));
    const auto pieces = version.split(separators);
    std::array<qint64, 3> numbers{};
    for (size_t i = 0; i < numbers.size() && i < size_t(pieces.size()); ++i) {
        bool ok = false;
        const auto number = pieces[qsizetype(i)].toLongLong(&ok, 10);
        numbers[i] = ok ? number : 0;
    }
    return numbers;
}
} // namespace

QString downloadKeyOfThisSystem()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

// The name must be longer than the suffix, so a file called just ".deb" gives none. The suffix
// comes back in its canonical case: "app.APPIMAGE" gives ".AppImage".
std::optional<QString> linuxPackageSuffix(const QUrl& url)
{
    const auto name = QFileInfo(url.path()).fileName();
    for (const auto* suffix : {".deb", ".rpm", ".AppImage"}) {
        const auto canonical = QLatin1String(suffix);
        if (name.size() > canonical.size() && name.endsWith(canonical, Qt::CaseInsensitive))
            return QString(canonical);
    }
    return std::nullopt;
}

std::optional<Release> readRelease(const QByteArray& feedText, const QString& downloadKey, const QByteArray& packageKey)
{
    const auto feed = tryParseBoundedJson(feedText);
    if (!feed || !feed->is_object())
        throw BadReleaseFeed();
    Release release;
    release.version = text(member(*feed, "version"));
    release.build = buildOf(member(*feed, "build"));
    release.notes = notesOf(member(*feed, "notes"));
    // The "windows" download is checked on every system and its address discarded; if it is
    // missing this throws, so for the "windows" key the download below is never null.
    httpsUrl(member(*feed, "windows"));
    const auto& download = member(*feed, downloadKey.toStdString().c_str());
    // Only another system's missing download means the feed offers nothing here.
    if (download.is_null() && downloadKey != QLatin1String("windows"))
        return std::nullopt;
    release.url = httpsUrl(download);
    if (downloadKey == QLatin1String("linux") && !linuxPackageSuffix(release.url))
        throw BadReleaseFeed();
    release.sha256 = digestOf(download);
    // Without a key the manifest members are still decoded, so malformed base64 rejects the feed
    // even though the release stays unverified.
    if (packageKey.isEmpty()) {
        base64Member(download, "manifest");
        base64Member(download, "manifestSig");
    } else {
        applyManifest(release, download, downloadKey, packageKey);
    }
    return release;
}

// "2.10.0" against "2.9.5": 10 > 9 at the second number, so it is newer whatever the builds; "2.1"
// against "2.1.0" ties on numbers and falls to the builds.
bool isNewer(const QString& version, qint64 build, const QString& current, qint64 currentBuild)
{
    const auto offered = leadingNumbers(version);
    const auto running = leadingNumbers(current);
    for (size_t i = 0; i < offered.size(); ++i) {
        if (offered[i] != running[i])
            return offered[i] > running[i];
    }
    return build > currentBuild;
}

} // namespace dorvo
