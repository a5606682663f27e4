#include "core/transfers/inbox.h"

#include "core/base/clock.h"
#include "core/base/digest.h"
#include "platform/platform.h"
#include "core/base/worker.h"
#include "core/files/path_rules.h"
#include "core/records/places.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

constexpr qsizetype maxNameLength = 180;
// Linux file systems hold names of up to 255 bytes; this leaves room for " (n)" after the stem.
constexpr qsizetype maxNameBytes = 240;
constexpr auto partLifetime = 72h;
constexpr qint64 chunkSize = 1 << 20;
constexpr int maxLandingAttempts = 100000;

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Threads that flush part files whose upload has ended. A landing waits for their work, so they
// never wait for anything themselves.
QThreadPool& partSettlers()
{
    static QThreadPool pool;
    static const bool sized = (pool.setMaxThreadCount(2), true);
    Q_UNUSED(sized)
    return pool;
}

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Whether anything (file, folder, link, even a dangling one) has this path.
bool entryExists(const QString& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(nativePath(path), error);
    if (error && error != std::errc::no_such_file_or_directory)
        fail(QStringLiteral("Exists failed: ") + path + QStringLiteral(": ") + QString::fromStdString(error.message()));
    return status.type() != std::filesystem::file_type::not_found && status.type() != std::filesystem::file_type::none;
}

// Every character outside A-Z, a-z, 0-9, "_" and "-" becomes "_".
QString safeId(QString id)
{
    for (auto& c : id) {
        const auto u = c.unicode();
        const bool letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (!letter && !(u >= '0' && u <= '9') && u != '_' && u != '-')
            c = u'_';
    }
    return id;
}

// An id as it appears in a part file's name: made safe, and cut where it is long so that the name
// stays within what file systems hold (the tag tells apart ids that share their start).
QString idInName(const QString& id)
{
    constexpr qsizetype longestIdInName = 64;
    return safeId(id.left(longestIdInName));
}

// Tells apart the part files of ids that `safeId` maps to the same text, and of different
// peers: 16 hex digits of the SHA-256 of the three ids, each preceded by its length.
QString partTag(const QString& peerId, const QString& transferId, const QString& fileId)
{
    QByteArray ids;
    for (const auto& id : {peerId, transferId, fileId}) {
        const auto utf8 = id.toUtf8();
        ids += QByteArray::number(utf8.size()) + ':' + utf8;
    }
    return sha256Hex(ids).left(16);
}

// Whether the name ends in "-" + the tag + ".part".
bool isCurrentPartName(const QString& name)
{
    const auto suffix = QStringLiteral(".part");
    constexpr qsizetype tagLength = 16;
    if (!name.endsWith(suffix) || name.size() < suffix.size() + tagLength + 1)
        return false;
    const auto tag = QStringView(name).chopped(suffix.size()).right(tagLength);
    const auto hex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
    return name[name.size() - suffix.size() - tagLength - 1] == u'-' && std::all_of(tag.begin(), tag.end(), hex);
}

// Removes all trailing dots and spaces. (Names are made on worker threads too, so no shared
// regular expression object.)
void chopTrailingDotsAndSpaces(QString& name)
{
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
}

// Whether the name fits: at most `maxNameLength` code units and, where the file system counts
// bytes, at most `maxNameBytes` bytes of UTF-8.
bool fits(QStringView name)
{
    if (name.size() > maxNameLength)
        return false;
#ifdef Q_OS_WIN
    return true;
#else
    return name.size() * 3 <= maxNameBytes || name.toUtf8().size() <= maxNameBytes;
#endif
}

// The longest start of `text` that fits together with `kept` after it, cut between user-perceived
// characters, so that no surrogate pair or accented letter is split.
QString longestFittingStart(const QString& text, const QString& kept)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (auto next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
        if (!fits(QStringView(text).left(next).toString() + kept))
            break;
        end = next;
    }
    return text.left(end);
}

// A name that fits, keeping the extension when it leaves room for some of the rest.
QString cutToFit(QString name)
{
    if (fits(name))
        return name;
    const auto extensionAt = name.lastIndexOf(u'.');
    const auto extension = extensionAt <= 0 ? QString() : name.mid(extensionAt);
    // An extension too long to keep is cut with the rest, and so is one that leaves no room for
    // the first character of the stem (a name that would be all extension would be hidden).
    const bool keepExtension = !extension.isEmpty() && fits(name.left(1) + extension);
    const auto stem = keepExtension ? longestFittingStart(name.left(extensionAt), extension) : QString();
    name = stem.isEmpty() ? longestFittingStart(name, QString()) : stem + extension;
    // The cut may end in a space or a dot, which Windows would drop.
    chopTrailingDotsAndSpaces(name);
    return name;
}

// The name without format characters (the invisible ones that reorder or join what is shown,
// so that "invoice\u202Efdp.exe" reads as "invoiceexe.pdf"), with "_" for control characters,
// characters Windows does not allow in names, and halves of a surrogate pair on their own.
QString withoutFormatAndControls(const QString& name)
{
    QString kept;
    kept.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const auto unit = name[at];
        const bool pair = unit.isHighSurrogate() && at + 1 < name.size() && name[at + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(unit, name[at + 1]) : unit.unicode();
        if (QChar::category(code) == QChar::Other_Format) {
            at += pair ? 1 : 0;
            continue;
        }
        if (pair) {
            kept += unit;
            kept += name[++at];
        } else if (code < 0x20 || unit.isSurrogate() || QStringView(u"<>:\"|?*").contains(unit)) {
            kept += u'_';
        } else {
            kept += unit;
        }
    }
    return kept;
}

// Copies the part file to `target` unless something is there already (false then). The
// target is created exclusively, so a concurrent landing can never be overwritten.
bool copyWithoutReplacing(const QString& part, const QString& target)
{
    QFile source(part);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("could not read ") + part + QStringLiteral(": ") + source.errorString());
    QFile copy(target);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (entryExists(target))
            return false;
        fail(QStringLiteral("could not create ") + target + QStringLiteral(": ") + copy.errorString());
    }
    QByteArray buffer;
    while (!source.atEnd()) {
        buffer = source.read(chunkSize);
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (copy.write(buffer) != buffer.size())
            break;
    }
    const bool complete = source.error() == QFileDevice::NoError && copy.error() == QFileDevice::NoError
                          && copy.flush() && copy.size() == source.size();
    if (!complete) {
        const auto reason = copy.error() != QFileDevice::NoError ? copy.errorString() : source.errorString();
        copy.remove();
        fail(QStringLiteral("could not copy ") + part + QStringLiteral(" to ") + target + QStringLiteral(": ") + reason);
    }
    copy.close();
    platform::syncFile(target.toStdString());
    return true;
}
} // namespace

QString sanitizeName(const QString& offered)
{
    auto name = offered;
    name.replace(u'\\', u'/');
    name = withoutFormatAndControls(name.mid(name.lastIndexOf(u'/') + 1));
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    chopTrailingDotsAndSpaces(name);

    if (name.isEmpty() || windowsDeviceName(name))
        name.prepend(QStringLiteral("file_"));
    name = cutToFit(name);
    // Cutting an over-long extension moves the last dot forward, which may leave nothing but dots
    // and spaces.
    if (name.isEmpty() || windowsDeviceName(name)) {
        name = cutToFit(QStringLiteral("file_") + name);
        chopTrailingDotsAndSpaces(name);
    }
    return name;
}

Inbox::Inbox(QString dir) : _dir(std::move(dir)) {}

QString Inbox::partsDir() const
{
    return QDir(_dir).filePath(partsFolderName);
}

void Inbox::prepare() const
{
    const auto parts = partsDir();
    if (!QDir().mkpath(parts))
        fail(QStringLiteral("could not create the folder ") + parts);
    if (!QDir(parts).isReadable())
        fail(QStringLiteral("could not read the folder ") + parts);

    const auto limitMs = std::chrono::duration_cast<std::chrono::milliseconds>((now() - partLifetime).time_since_epoch());
    const auto limit = QDateTime::fromMSecsSinceEpoch(limitMs.count());
    QDirIterator entries(parts, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const auto entry = entries.nextFileInfo();
        const bool stale = entry.lastModified() < limit || !isCurrentPartName(entry.fileName());
        if (!entry.isSymLink() && entry.isFile() && stale)
            QFile::remove(entry.filePath()); // a file that stays is tried again at the next start
    }
}

QString Inbox::part(const QString& peerId, const QString& transferId, const QString& fileId) const
{
    return partIn(partsDir(), peerId, transferId, fileId);
}

QString Inbox::partIn(const QString& partsDir, const QString& peerId, const QString& transferId,
                      const QString& fileId)
{
    return partsDir + u'/' + idInName(transferId) + u'-' + idInName(fileId) + u'-' + partTag(peerId, transferId, fileId)
           + QStringLiteral(".part");
}

qint64 Inbox::lengthOf(const QString& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(nativePath(path), error);
    return error ? -1 : qint64(size);
}

void Inbox::discard(const QString& peerId, const QString& transferId, const QString& fileId)
{
    const auto path = part(peerId, transferId, fileId);
    _growing.erase(path);
    _settling.erase(path);
    QFile::remove(path);
}

void Inbox::discardAll(const QString& peerId, const QString& transferId, std::vector<QString> fileIds)
{
    if (fileIds.size() <= manyParts) {
        for (const auto& fileId : fileIds)
            discard(peerId, transferId, fileId);
        return;
    }
    const auto prefix = partsDir() + u'/' + idInName(transferId) + u'-';
    const auto ofTheTransfer = [&prefix](const auto& byPart) { return byPart.first.startsWith(prefix); };
    std::erase_if(_growing, ofTheTransfer);
    std::erase_if(_settling, ofTheTransfer);
    QThreadPool::globalInstance()->start([partsDir = partsDir(), peerId, transferId, fileIds = std::move(fileIds)] {
        for (const auto& fileId : fileIds)
            QFile::remove(partIn(partsDir, peerId, transferId, fileId));
    });
}

std::shared_ptr<GrowingDigest> Inbox::growingDigest(const QString& part, qint64 have)
{
    if (have == 0)
        return _growing[part] = std::make_shared<GrowingDigest>();
    const auto found = _growing.find(part);
    if (found == _growing.end())
        return nullptr;
    if (found->second->bytes == have)
        return found->second;
    _growing.erase(found);
    return nullptr;
}

QCoro::Task<QString> Inbox::digestOf(QString part, qint64 size)
{
    const auto node = _growing.extract(part);
    if (!node.empty() && node.mapped()->bytes == size)
        co_return node.mapped()->sha.hex();
    auto hashing = hashOf(part);
    co_return co_await hashing;
}

QCoro::Task<QString> Inbox::hashOf(QString path)
{
    auto task = onWorker([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("could not read ") + path + QStringLiteral(": ") + file.errorString());
        Sha256 digest;
        while (!file.atEnd()) {
            const auto chunk = file.read(chunkSize);
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
                fail(QStringLiteral("could not read ") + path + QStringLiteral(": ") + file.errorString());
            digest.add(chunk);
        }
        return digest.hex();
    });
    co_return co_await std::move(task);
}

QCoro::Task<QString> Inbox::finalize(QString part, QString offeredName, std::optional<QString> destination,
                                     std::optional<QString> landedBefore, TargetNote noteTarget) const
{
    auto task = onWorker([inbox = Inbox(_dir), part, offeredName, destination, landedBefore, noteTarget] {
        return inbox._land(part, offeredName, destination, landedBefore, noteTarget);
    });
    co_return co_await std::move(task);
}

QString Inbox::landingCopyOf(const QString& part, const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".dorvo-landing-") + QFileInfo(part).fileName());
}

void Inbox::startSettling(const QString& part)
{
    _settling[part] = settle(part);
}

QFuture<bool> Inbox::settle(const QString& part)
{
    return QtConcurrent::run(&partSettlers(), [part] {
        try {
            // Anything else in its place (a pipe could block the thread for good) is refused
            // by the confirm.
            std::error_code error;
            if (!std::filesystem::is_regular_file(nativePath(part), error))
                return false;
            makeDurable(part);
            return true;
        } catch (...) {
            return false; // the landing tries again and reports what fails
        }
    });
}

QCoro::Task<QString> Inbox::finalizeAfter(BeforeMove beforeMove, QString part, QString offeredName,
                                          std::optional<QString> destination, std::optional<QString> landedBefore,
                                          TargetNote noteTarget)
{
    // The part file goes to the disk on a settler's thread (started when its upload ended) while
    // the landing writes the entry on its own: two threads, not three, so that a small file's
    // landing costs one trip to a worker and back.
    auto started = _settling.extract(part);
    auto settling = started.empty() ? settle(part) : started.mapped();
    auto task = onWorker([inbox = Inbox(_dir), beforeMove, part, offeredName, destination, landedBefore, noteTarget,
                          settling] {
        beforeMove();
        if (!settling.result())
            makeDurable(part); // again here, to report what fails
        return inbox._move(part, offeredName, destination, landedBefore, noteTarget);
    });
    co_return co_await std::move(task);
}

void Inbox::makeDurable(const QString& part)
{
    {
        QFile file(part);
        if (file.open(QIODevice::Append | QIODevice::ExistingOnly))
            file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    }
    platform::syncFile(part.toStdString());
}

QString Inbox::_land(const QString& part, const QString& offeredName, const std::optional<QString>& destination,
                     const std::optional<QString>& landedBefore, const TargetNote& noteTarget) const
{
    // The data reaches the disk before the name does: a landed file is whole after a crash.
    platform::syncFile(part.toStdString());
    return _move(part, offeredName, destination, landedBefore, noteTarget);
}

QString Inbox::_move(const QString& part, const QString& offeredName, const std::optional<QString>& destination,
                     const std::optional<QString>& landedBefore, const TargetNote& noteTarget) const
{
    const auto folder = destination && QFileInfo(*destination).isDir() ? *destination : _dir;
    // Through UTF-8 and back once, so that every later conversion of the name gives the same bytes.
    const auto name = QString::fromUtf8(sanitizeName(offeredName).toUtf8());

    if (landedBefore && landedByCopy(part, folder, *landedBefore))
        return *landedBefore;
    for (int attempt = 0; attempt < maxLandingAttempts; ++attempt) {
        // Another landing may take the picked name before the move: then the next one is tried.
        const auto target = _uniquePath(folder, name);
        switch (platform::moveWithoutReplacing(part.toStdString(), target.toStdString())) {
        case platform::MoveOutcome::moved:
            platform::syncFolder(folder.toStdString());
            platform::markFromAnotherDevice(target.toStdString());
            return target;
        case platform::MoveOutcome::targetExists:
            continue;
        case platform::MoveOutcome::mustCopy:
            return _landByCopy(part, folder, name, noteTarget);
        }
    }
    fail(QStringLiteral("no free name for ") + name + QStringLiteral(" in ") + folder);
}

bool Inbox::landedByCopy(const QString& part, const QString& folder, const QString& landedBefore)
{
    // The copy goes away only by its move into place: without it, the file is there unless a
    // power loss took both before the folder reached the disk.
    if (entryExists(landingCopyOf(part, folder))
        || QDir::cleanPath(QFileInfo(landedBefore).absolutePath()) != QDir::cleanPath(QDir(folder).absolutePath()))
        return false;
    const QFileInfo landed(landedBefore);
    if (!landed.isFile() || landed.isSymLink() || landed.size() != QFileInfo(part).size())
        return false;
    QFile::remove(part);
    return true;
}

QString Inbox::_landByCopy(const QString& part, const QString& folder, const QString& name, const TargetNote& noteTarget) const
{
    // Copied under a hidden name first, so that the real name never shows a partial file, and
    // moved into place once it is whole on the disk.
    const auto copy = landingCopyOf(part, folder);
    QFile::remove(copy); // left by an earlier attempt cut short
    if (!copyWithoutReplacing(part, copy))
        fail(QStringLiteral("could not create ") + copy);
    for (int attempt = 0; attempt < maxLandingAttempts; ++attempt) {
        const auto target = _uniquePath(folder, name);
        // Noted before the move: a confirm repeated after a crash finds the file there.
        if (noteTarget)
            noteTarget(target);
        const auto outcome = platform::moveWithoutReplacing(copy.toStdString(), target.toStdString());
        if (outcome == platform::MoveOutcome::targetExists)
            continue;
        if (outcome == platform::MoveOutcome::mustCopy) { // a file system that renames only by replacing
            if (!copyWithoutReplacing(copy, target))
                continue;
            QFile::remove(copy);
        }
        platform::syncFolder(folder.toStdString());
        platform::markFromAnotherDevice(target.toStdString());
        QFile::remove(part); // one left behind goes with the clean-up of old part files
        return target;
    }
    QFile::remove(copy);
    fail(QStringLiteral("no free name for ") + name + QStringLiteral(" in ") + folder);
}

QString Inbox::_uniquePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const auto dot = name.lastIndexOf(u'.');
    const auto stem = dot < 0 ? name : name.left(dot);
    const auto extension = dot < 0 ? QString() : name.mid(dot);
    auto candidate = dir.filePath(name);
    for (int n = 1; entryExists(candidate); ++n)
        candidate = dir.filePath(stem + QStringLiteral(" (") + QString::number(n) + u')' + extension);
    return candidate;
}

} // namespace dorvo
