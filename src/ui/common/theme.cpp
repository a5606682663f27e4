/*
 * Sorts files into kinds by the extension of their name and gives each kind its marking colour.
 * The extension table is built once on first use and then shared by every call.
 */
#include "ui/common/theme.h"

#include <QHash>

namespace dorvo {
namespace {
// Text after the last dot: "a.tar.gz" gives "gz"; "notes" and "name." give an empty string.
QString extensionOf(const QString& fileName)
{
    const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

const QHash<QString, FileKind>& kindsByExtension()
{
    // All table keys are lower case, so kindOf lowercases the extension before looking it up.
    static const auto table = [] {
        QHash<QString, FileKind> kinds;
        const auto add = [&kinds](FileKind kind, std::initializer_list<const char*> extensions) {
            for (const auto* extension : extensions)
                kinds.insert(QLatin1String(extension), kind);
        };
        add(FileKind::image, {"jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "bmp", "svg", "raw", "dng", "avif"});
        add(FileKind::video, {"mp4", "mov", "mkv", "webm", "avi", "m4v", "3gp", "wmv"});
        add(FileKind::audio, {"mp3", "wav", "flac", "aac", "m4a", "ogg", "opus", "wma"});
        add(FileKind::doc, {"pdf", "doc", "docx", "txt", "md", "rtf", "odt", "xls", "xlsx", "csv", "ppt", "pptx",
                            "epub", "json"});
        add(FileKind::archive, {"zip", "rar", "7z", "tar", "gz", "bz2", "xz"});
        add(FileKind::app, {"apk", "aab", "exe", "msi", "appx", "msix", "bat", "ps1"});
        return kinds;
    }();
    return table;
}
} // namespace

// FileKind::other, or any value the switch does not name, falls through to the grey below.
quint32 kindColor(FileKind kind)
{
    switch (kind) {
    case FileKind::image: return 0xFF8B7BFF;
    case FileKind::video: return 0xFFFF5E3A;
    case FileKind::audio: return 0xFFFF5FA2;
    case FileKind::doc: return 0xFF5FD4FF;
    case FileKind::archive: return 0xFFFFC23D;
    case FileKind::app: return 0xFFC8FF3D;
    case FileKind::other: break;
    }
    return 0xFFD9D7E3;
}

FileKind kindOf(const QString& fileName)
{
    // "Photo.JPG" gives "jpg" and so image; an unknown or missing extension gives other.
    return kindsByExtension().value(extensionOf(fileName).toLower(), FileKind::other);
}

QString extOf(const QString& fileName)
{
    const auto extension = extensionOf(fileName);
    if (extension.isEmpty())
        return QStringLiteral("FILE");
    // "a.tar.gz" gives "GZ", while "a.torrent" is cut to "TORR".
    return extension.toUpper().left(4);
}

} // namespace dorvo
