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

// SHA-256 (hex) of the DER SubjectPublicKeyInfo of the certificate that signs genuine Windows
// setups; empty when the build has none, and then no setup counts as signed.
QString signerKeySha256();

// The raw 32-byte Ed25519 public key that signs release manifests; empty when the build has none,
// and then releases are announced with a link to the download page, never downloaded.
QByteArray packageSigningKey();

// The program's download page on the maker's web site, and how a person reads it
// ("ostrel.com/ostrel/dorvo").
QString downloadPageUrl();
QString downloadPageCaption();

} // namespace dorvo
