/*
 * Walks shared folders without following links: one level of the entries peers may see, or every
 * file below a folder breadth-first, minus parts folders. Each walk stops as soon as its visitor
 * returns false.
 */
#include "core/files/file_walk.h"

#include "core/files/path_rules.h"
#include "platform/platform.h"

#include <QDir>
#include <QDirIterator>

#include <deque>

namespace dorvo {
namespace {
// Hidden and system entries are listed too, so hiddenEntry alone decides what peers see.
constexpr auto listFilter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
} // namespace

bool isLink(const QFileInfo& info)
{
    if (info.isSymbolicLink() || info.isJunction())
        return true;
#ifdef Q_OS_WIN
    // Qt names symbolic links and mount points; other reparse points can redirect too.
    return info.isDir() && platform::isRedirect(info.filePath().toStdString());
#else
    return false;
#endif
}

bool hiddenEntry(const QFileInfo& entry)
{
#ifdef Q_OS_WIN
    return hiddenName(entry.fileName()) || platform::isHidden(entry.filePath().toStdString());
#else
    return hiddenName(entry.fileName()); // no hidden attribute beyond the name here
#endif
}

bool taken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows the link, so a dangling link reports false; the link checks still count it.
    return info.exists() || info.isSymbolicLink() || info.isJunction();
}

void walkShown(const QString& folder, const std::function<bool(const QFileInfo&)>& visit)
{
    QDirIterator it(folder, listFilter);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!isLink(info) && !hiddenEntry(info) && !visit(info))
            return;
    }
}

void walkFiles(const QString& folder, const std::function<bool(const QFileInfo&)>& visit)
{
    std::deque<QString> folders{folder};
    while (!folders.empty()) {
        // The iterator is made before pop_front invalidates the reference to the front.
        QDirIterator it(folders.front(), listFilter);
        folders.pop_front();
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (isLink(info))
                continue;
            if (info.isDir()) {
                // A folder with the parts folder's name, in any letter case, is skipped at every
                // depth.
                if (info.fileName().compare(partsFolderName, Qt::CaseInsensitive) != 0)
                    folders.push_back(info.filePath());
            } else if (info.isFile() && !visit(info)) {
                return;
            }
        }
    }
}

} // namespace dorvo
