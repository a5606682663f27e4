/*
 * Opens an address only when it parses strictly as absolute, has the https or market scheme, and
 * the desktop has a handler for it; each refusal is logged with its reason and answers false.
 */
#include "links.h"

#include "core/base/log.h"

#include <QDesktopServices>
#include <QUrl>

namespace dorvo {

bool openLink(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    QString error;
    if (!parsed.isValid() || parsed.isRelative())
        error = QStringLiteral("not an address");
    else if (parsed.scheme() != webLinkScheme && parsed.scheme() != storeLinkScheme)
        error = QStringLiteral("not a web or store address");
    else if (!QDesktopServices::openUrl(parsed))
        error = QStringLiteral("the system has no handler for it");
    if (error.isEmpty())
        return true;
    logLine(QStringLiteral("Dorvo: could not open ") + url + QStringLiteral(": ") + error);
    return false;
}

} // namespace dorvo
