#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace dorvo {

// What the maker signs for one download: which product, version, build and system it is, and the
// digest of the file. The feed itself is not signed; its download object carries the manifest's
// bytes ("manifest", base64) and their Ed25519 signature under the build's package key
// ("manifestSig", base64). The manifest is a UTF-8 JSON object:
//   {"product": "dorvo", "version": "2.1.0", "build": 42, "platform": "linux", "sha256": "<64 hex>"}
struct ReleaseManifest {
    QString version;
    qint64 build = 0;
    QString sha256; // 64 lower-case hex digits
};

// The download cannot be trusted to be the maker's: the message says why, for the log.
class UntrustedRelease : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The product every manifest names.
inline constexpr char manifestProduct[] = "dorvo";

// Reads `manifest` after checking `signature` over its exact bytes under `packageKey` (32 raw
// bytes). Throws UntrustedRelease when the signature does not verify, the text is not such an
// object, "product" is not "dorvo", "platform" is not `platform`, "version" is not a text,
// "build" is present but not a whole number of at least 0, or "sha256" is not 64 hex digits
// (read in lower case).
ReleaseManifest verifiedManifest(const QByteArray& manifest, const QByteArray& signature, const QByteArray& packageKey,
                                 const QString& platform);

// Whether `signature` is a valid Ed25519 signature of `message` under `publicKey` (32 raw bytes).
// False for a key or signature of the wrong size.
bool ed25519Valid(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

} // namespace dorvo
