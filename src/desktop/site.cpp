/*
 * Builds web, store and download addresses from build-time macros and returns the signing keys the
 * build defines; siteUrl and the two page URLs use DORVO_WEB_HOST, while downloadPageCaption uses
 * siteDisplayName.
 */
#include "site.h"

namespace dorvo {

QString siteUrl(const QString& path)
{
    return QStringLiteral("https://") + QStringLiteral(DORVO_WEB_HOST) + path;
}

QString siteDisplayName()
{
    return QStringLiteral(DORVO_SITE_NAME);
}

QString appsPageUrl()
{
    return siteUrl(QStringLiteral("/ostrel"));
}

QString appsPageCaption()
{
    return QStringLiteral(DORVO_WEB_HOST) + QStringLiteral("/ostrel");
}

QString storePageUrl(const QString& packageId)
{
    // The package id is appended with no separator, so DORVO_STORE_PAGE must end exactly where the
    // id goes.
    return QStringLiteral(DORVO_STORE_PAGE) + packageId;
}

QString phoneAppId()
{
    return QStringLiteral("com.ostrel.dorvopro");
}

QString signerKeySha256()
{
    return QStringLiteral(DORVO_SIGNER_KEY_SHA256);
}

QString downloadPageUrl()
{
    return siteUrl(QStringLiteral("/ostrel/dorvo"));
}

QString downloadPageCaption()
{
    return siteDisplayName() + QStringLiteral("/ostrel/dorvo");
}

QByteArray packageSigningKey()
{
    // The key is decoded from base64 again on every call.
    return QByteArray::fromBase64(QByteArrayLiteral(DORVO_PACKAGE_KEY));
}

} // namespace dorvo
