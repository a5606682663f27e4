#pragma once

#include <QByteArray>
#include <QString>

namespace dorvo {

// What the build says about the maker's web site and the releases it signs (CMake cache
// variables; see src/CMakeLists.txt). Nothing else in the program spells these values.

// "https://" + the site's host + `path`.
QString siteUrl(const QString& path);

// The site's name as a person reads it ("ostrel.com").
QString siteDisplayName();

// The maker's page listing all its apps, and the same address without the scheme.
QString appsPageUrl();
QString appsPageCaption();

// The store page of an app by its package id.
QString storePageUrl(const QString& packageId);

// The companion phone app's package id.
QString phoneAppId();

// The signer name a genuine Windows setup carries.
QString expectedSigner();

// The raw 32-byte Ed25519 public key that signs Linux packages; empty when the build has none,
// and then no download counts as signed.
QByteArray packageSigningKey();

} // namespace dorvo
