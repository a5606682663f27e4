/*
 * Copies dropped paths into a folder without overwriting. lastSegment takes each path's name,
 * freeTarget finds a free name using taken's existence test, and copyDropped copies folders
 * recursively and regular files as they are.
 */
#include "dropped_files.h"

#include <QFile>

#include <filesystem>

namespace fs = std::filesystem;

namespace dorvo {
namespace {
fs::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    // On Windows the path goes over as UTF-16; elsewhere it goes through Qt's file-name encoding.
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

bool taken(const QString& path)
{
    std::error_code error;
    // symlink_status looks at a link itself, so a broken link still counts as taken.
    const auto status = fs::symlink_status(fsPath(path), error);
    // Only "no such file" means free; any other failure throws instead of guessing.
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("cannot look at", fsPath(path), error);
    return fs::exists(status);
}

QString lastSegment(const QString& path)
{
    QString trimmed = path;
    // Trailing separators are dropped first, so "C:/music/album/" yields "album"; either separator
    // counts.
    while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\'))))
        trimmed.chop(1);
    const auto slash = std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    return trimmed.mid(slash + 1);
}
} // namespace

QString freeTarget(const QString& folder, const QString& name)
{
    const QString base = folder + QLatin1Char('/');
    if (!taken(base + name))
        return base + name;
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 is no extension: "photo.jpg" becomes "photo (1).jpg", while ".env" becomes
    // ".env (1)".
    const bool hasExtension = dot > 0;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = base + stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + extension;
        if (!taken(candidate))
            return candidate;
    }
}

void copyDropped(const QStringList& paths, const QString& folder)
{
    for (const auto& path : paths) {
        const auto source = fsPath(path);
        std::error_code error;
        const auto status = fs::symlink_status(source, error);
        // A link, even to a file, is neither a directory nor a regular file here, so it is
        // skipped.
        if (error || !(fs::is_directory(status) || fs::is_regular_file(status)))
            continue; // gone, or nothing a person would call a file
        const auto target = fsPath(freeTarget(folder, lastSegment(path)));
        if (fs::is_directory(status))
            fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        else
            fs::copy_file(source, target);
    }
}

} // namespace dorvo
