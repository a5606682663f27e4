/*
 * Finds the asset folder from the program's location and registers the bundled fonts in it under
 * two short family aliases.
 */
#include "assets.h"

#include "core/base/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>

namespace dorvo {

QString assetsDirFor(const QString& programDir)
{
    // "assets" beside the program is tried before the installed relative path; the first one that
    // exists is returned as an absolute, cleaned path.
    for (const auto& relative : {QStringLiteral("assets"), QStringLiteral(DORVO_INSTALLED_ASSETS)}) {
        const QDir candidate(programDir + QLatin1Char('/') + relative);
        if (candidate.exists())
            return QDir::cleanPath(candidate.absolutePath());
    }
    // This last choice is returned without checking that it exists.
    return QStringLiteral(DORVO_SOURCE_ASSETS);
}

QString assetsDir()
{
    return assetsDirFor(QCoreApplication::applicationDirPath());
}

QString assetPath(const QString& relative)
{
    return assetsDir() + QLatin1Char('/') + relative;
}

void loadFonts()
{
    // Each family comes as one file a weight (Bricolage-800.woff2, ...); the faces' own family
    // names are made reachable under the short names.
    const QDir fonts(assetPath(QStringLiteral("fonts")));
    for (const auto& alias : {QStringLiteral("Bricolage"), QStringLiteral("JBMono")}) {
        // Sorted by name, so the files of one family are registered in a fixed order.
        const auto files = fonts.entryList({alias + QStringLiteral("-*.woff2")}, QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            logLine(QStringLiteral("Dorvo: font missing: ") + fonts.filePath(alias + QStringLiteral("-*.woff2")));
            continue;
        }
        QStringList families;
        for (const auto& file : files) {
            const int id = QFontDatabase::addApplicationFont(fonts.filePath(file));
            if (id < 0)
                logLine(QStringLiteral("Dorvo: font unreadable: ") + fonts.filePath(file));
            else
                families << QFontDatabase::applicationFontFamilies(id).value(0);
        }
        families.removeDuplicates();
        families.removeAll(QString());
        // Files of one family usually report the same name, hence removeDuplicates; the alias then
        // stands for the remaining names, in file order.
        QFont::insertSubstitutions(alias, families);
    }
}

} // namespace dorvo
