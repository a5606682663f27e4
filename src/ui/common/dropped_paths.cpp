/*
 * Turns dropped items, whether URLs or text, into local file paths, keeping the order and skipping
 * anything that does not name a file on this machine.
 */
#include "dropped_paths.h"

#include <QUrl>

namespace dorvo {

QString localPathOf(const QVariant& item)
{
    const QUrl url = item.metaType() == QMetaType::fromType<QUrl>() ? item.toUrl() : QUrl(item.toString());
    if (url.isLocalFile())
        return url.toLocalFile();
    // The text "C:/data" parses with the scheme "c" of length 1, and "/home/a" with an empty
    // scheme, so both are returned as they are; a longer scheme yields empty.
    if (item.metaType() == QMetaType::fromType<QString>() && url.scheme().size() <= 1)
        return item.toString(); // a plain path (a one-letter scheme is a Windows drive)
    return {};
}

QStringList localPathsOf(const QVariantList& items)
{
    QStringList paths;
    for (const auto& item : items) {
        if (auto path = localPathOf(item); !path.isEmpty())
            paths << path;
    }
    return paths;
}

} // namespace dorvo
