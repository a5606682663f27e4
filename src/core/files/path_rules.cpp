/*
 * Pure string rules for names and relative paths, plus the file-system checks that keep a peer's
 * path inside a shared root. resolveIn ties them together: it rejects each bad component, joins
 * the rest onto the root in native notation, asks the system for the real path it would open, and
 * compares canonical forms of that path and of the root's real path. Every failure goes through
 * refuse, so callers see a DorvoException with a status. The helpers hold no state beyond static
 * name sets built on first use.
 */
#include "core/files/path_rules.h"

#include "core/base/dorvo_exception.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace dorvo {

// Linear scan; when ids repeat the first match wins. The pointer points into `roots`, so it is
// valid only while that vector lives unchanged.
const SharedRoot* findRoot(const std::vector<SharedRoot>& roots, const QString& id)
{
    for (const auto& root : roots)
        if (root.id == id)
            return &root;
    return nullptr;
}

void refuse(const char* text, int status)
{
    throw DorvoException(QString::fromUtf8(text), status);
}

bool hiddenName(const QString& name)
{
    // Matched against the lower-cased name, so "Thumbs.db" and "THUMBS.DB" are both hidden.
    static const QSet<QString> systemNames{
        QStringLiteral("desktop.ini"),
        QStringLiteral("thumbs.db"),
        QStringLiteral("ntuser.dat"),
        QStringLiteral("$recycle.bin"),
        QStringLiteral("system volume information"),
    };
    // A leading dot also covers "." and "..".
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("~$"))
        || systemNames.contains(name.toLower());
}

QString checkedName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    const QString trimmed = name.trimmed();
    // Example: "notes." is refused because Windows would drop the dot; "." and ".." would name the
    // folder itself or its parent.
    bool bad = trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")
        || trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char(' '));
    for (const QChar c : trimmed) {
        // Control characters (NUL among them) are not allowed in Windows names either.
        if (forbidden.contains(c) || c.unicode() < 0x20)
            bad = true;
    }
    // Every check runs first and one refusal follows, so any fault gives the same 400 text.
    if (bad)
        refuse("That name won't work on Windows", 400);
    return trimmed;
}

// No "/" can occur here because resolveIn splits on it; a backslash or colon would start a new
// component, a drive or a stream on Windows.
bool badPathComponent(const QString& component)
{
    // NUL would cut the path short in the system's calls.
    return component == QLatin1String(".") || component == QLatin1String("..")
        || component.contains(QLatin1Char('\\')) || component.contains(QLatin1Char(':'))
        || component.contains(QChar(0));
}

bool windowsDeviceName(const QString& component)
{
    static const QSet<QString> devices{
        QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul"),
        QStringLiteral("conin$"), QStringLiteral("conout$"),
    };
    // The device name is what comes before the first dot, trailing spaces ignored.
    const QString stem = component.section(QLatin1Char('.'), 0, 0).trimmed().toLower();
    // Example: "Con.txt.bak" has stem "con" and is a device; "console.txt" has stem "console" and
    // is not.
    if (devices.contains(stem))
        return true;
    // Only a four-character stem can be COM or LPT with one digit: "lpt9" matches, while "com10"
    // is too long and "com0" fails the digit test below.
    if (stem.size() != 4 || !(stem.startsWith(QLatin1String("com")) || stem.startsWith(QLatin1String("lpt"))))
        return false;
    // Windows takes the superscript digits for digits here too.
    static const QString digits = QStringLiteral("123456789\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079");
    return digits.contains(stem[3]);
}

bool windowsAltersComponent(const QString& component)
{
    // "a." and "a " would both open "a", so the name checked and the entry opened would differ.
    return component.endsWith(QLatin1Char('.')) || component.endsWith(QLatin1Char(' ')) || windowsDeviceName(component);
}

QString normalRelative(const QString& path)
{
    // "a//b/" splits to "a" and "b" and joins as "a/b"; "/" and "" both become "".
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString joinRelative(const QString& parent, const QString& name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

QString parentOf(const QString& path)
{
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    // "a/b/c" gives "a/b"; "c" gives "", the top.
    return slash < 0 ? QString() : path.left(slash);
}

QString lastComponent(const QString& path)
{
#ifdef Q_OS_WIN
    // A Windows path may use either separator, so the later of the two ends the last component.
    const auto cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
#else
    const auto cut = path.lastIndexOf(QLatin1Char('/'));
#endif
    return cut < 0 ? path : path.mid(cut + 1);
}

QString nativeJoin(const QString& folder, const QString& name)
{
    const QString base = QDir::toNativeSeparators(folder);
    // Avoids a doubled separator when the folder already ends in one, as a drive top does.
    if (base.endsWith(QDir::separator()))
        return base + name;
    return base + QDir::separator() + name;
}

bool inPartsFolder(const QString& path)
{
    // Native separators become "/" first, so one split serves both relative rows and real Windows
    // paths.
    const auto parts = QDir::fromNativeSeparators(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString& part) {
        // Case aside: Windows opens the same folder under any case.
        return part.compare(partsFolderName, Qt::CaseInsensitive) == 0;
    });
}

bool withinItself(const QString& item, const QString& destination)
{
    const QString entry = normalRelative(item);
    const QString folder = normalRelative(destination);
    // An empty item is the place's top and holds every destination. The trailing "/" keeps "ab"
    // apart from "a": item "a" refuses "a" and "a/x" but allows "ab".
    return entry.isEmpty() || folder == entry || folder.startsWith(entry + QLatin1Char('/'));
}

const char* intoItselfText(bool copy)
{
    return copy ? "A folder can't be copied into itself" : "A folder can't be moved into itself";
}

bool insideFolder(const QString& child, const QString& parent)
{
    // The parent itself is not inside: parent "c:/s" gives prefix "c:/s/", so "c:/s/x" is inside
    // while "c:/s" and "c:/sx" are not.
    const QString prefix = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    return child.size() > prefix.size() && child.startsWith(prefix);
}

QString withoutLongPathPrefix(const QString& path)
{
    static const QString uncPrefix = QStringLiteral("\\\\?\\UNC\\");
    static const QString longPrefix = QStringLiteral("\\\\?\\");
    // The UNC prefix is tested first because it also begins with the shorter prefix.
    if (path.startsWith(uncPrefix))
        return QStringLiteral("\\\\") + path.mid(uncPrefix.size());
    if (path.startsWith(longPrefix))
        return path.mid(longPrefix.size());
    return path;
}

QString canonicalForm(const QString& path)
{
    // cleanPath collapses "." and ".." and writes "/" separators, so both sides of a comparison
    // share one notation.
    QString out = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
#ifdef Q_OS_WIN
    // Windows file names ignore the case of ASCII letters; elsewhere 'A' and 'a' are different
    // folders and must not be taken for one another.
    for (auto& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
#endif
    return out;
}

QString realPath(const QString& absolutePath)
{
    const QString opened = QString::fromStdString(platform::finalPath(absolutePath.toStdString()));
    // An empty answer means nothing could be opened there and is passed on as empty.
    if (opened.isEmpty())
        return {};
    return withoutLongPathPrefix(QDir::toNativeSeparators(opened));
}

QString resolveIn(const SharedRoot& root, const QString& path, bool allowRoot)
{
    // A granted "content:" root has no file-system path to join onto.
    if (root.path.startsWith(QLatin1String("content:")))
        refuse("That folder is granted, not a path", 400);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Every component is checked before the disk is touched, so ".." never reaches the join.
    for (const auto& part : parts) {
        if (badPathComponent(part))
            refuse("Bad path", 400);
#ifdef Q_OS_WIN
        if (windowsAltersComponent(part))
            refuse("Bad path", 400);
#endif
    }
    // An empty path, or one of slashes only, names the root itself.
    if (parts.isEmpty()) {
        if (allowRoot)
            return root.path;
        refuse("Shared folders themselves can't be changed", 400);
    }
    const QString joined = nativeJoin(root.path, parts.join(QDir::separator()));
    // The real path comes from what the system opens, so that what is checked is what is used.
    const QString real = realPath(joined);
    // Both the requested path and the resolved one are tested, so a link leading into the parts
    // folder is refused too.
    if (real.isEmpty() || inPartsFolder(path) || inPartsFolder(real))
        refuse("That file is gone", 404);
    const QString rootReal = realPath(root.path);
    // The root is resolved as well, so a root that is a link is compared by its target. Because
    // insideFolder is strict, a link back to the root itself is refused with 403.
    if (rootReal.isEmpty() || !insideFolder(canonicalForm(real), canonicalForm(rootReal)))
        refuse("Outside the shared folder", 403);
    // The joined path under the root is returned; the real path served only the checks.
    return joined;
}

} // namespace dorvo
