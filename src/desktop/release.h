#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace dorvo {

// A release offered by the maker's release feed, with the download for this system.
struct Release {
    QString version;
    qint64 build = 0;
    QUrl url;                          // always https
    std::optional<QString> sha256;     // 64 lower-case hex digits
    QStringList notes;
    std::optional<QByteArray> signature; // Linux packages: the Ed25519 signature of the file
};

// The feed text does not describe a release.
class BadReleaseFeed : public std::runtime_error {
public:
    BadReleaseFeed() : std::runtime_error("bad release feed") {}
};

// The feed's member that describes this system's download: "windows" or "linux".
QString downloadKeyOfThisSystem();

// Reads the release feed (UTF-8 JSON). The "windows" download is always required; `downloadKey`
// names the download used, and none comes back when the feed has no such member (a feed that
// offers nothing to this system). Throws BadReleaseFeed when the text does not qualify: not an
// object, "version" not a text, "build" present but not a number, a download that is not an
// object or whose "url" is not an absolute https address, a "sig" that is not base64 text.
std::optional<Release> readRelease(const QByteArray& text, const QString& downloadKey);

// Whether `version` (with its build number) is newer than the running `current` one: the
// first three numbers of each, split at ".", "+" and "-", compared in order (a missing or
// non-numeric piece counts as 0); when those are equal, the larger build is newer.
bool isNewer(const QString& version, qint64 build, const QString& current, qint64 currentBuild);

} // namespace dorvo
