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
    QUrl url;                      // always https
    std::optional<QString> sha256; // 64 lower-case hex digits
    QStringList notes;
    // Version, build and digest come from the download's manifest, signed with the build's
    // package key. Without a key they come from the unsigned feed: the release is announced,
    // never downloaded.
    bool verified = false;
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
// object or whose "url" is not an absolute https address, a Linux "url" whose file is not a
// package (see linuxPackageSuffix), a "manifest" or "manifestSig" that is not base64 text.
// With a `packageKey` (32 raw bytes) the release is the download's verified manifest (see
// verifiedManifest, which throws UntrustedRelease, as does a download without one); without a
// key it is the feed's own unsigned description, not `verified`.
std::optional<Release> readRelease(const QByteArray& text, const QString& downloadKey, const QByteArray& packageKey);

// The kind of Linux package an address's file is, by which the desktop picks its installer:
// ".deb", ".rpm" or ".AppImage" (the file name's ending, in any letter case); none for anything
// else.
std::optional<QString> linuxPackageSuffix(const QUrl& url);

// Whether `version` (with its build number) is newer than the running `current` one: the
// first three numbers of each, split at ".", "+" and "-", compared in order (a missing or
// non-numeric piece counts as 0); when those are equal, the larger build is newer.
bool isNewer(const QString& version, qint64 build, const QString& current, qint64 currentBuild);

} // namespace dorvo
