#include "platform/platform.h"
#include "platform/open_failure.h"
#include "platform/program_files.h"

#include "core/base/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gio/gio.h>

namespace dorvo::platform {
namespace {
// Values written by the Windows build carry this mark; they cannot be read here.
constexpr std::string_view protectedMark = "dpapi:";

QDBusMessage screenSaverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

// The screen saver's inhibit cookie, held while transfers run.
struct WakeLock {
    bool wanted = false;
    bool pending = false;
    std::optional<uint> cookie;

    void update()
    {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || pending)
            return;
        if (wanted && !cookie) {
            auto call = screenSaverCall(QStringLiteral("Inhibit"));
            call << QStringLiteral("dorvo") << QStringLiteral("Files are moving");
            pending = true;
            auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher] {
                const QDBusPendingReply<uint> reply = *watcher;
                pending = false;
                if (!reply.isError())
                    cookie = reply.value();
                watcher->deleteLater();
                update();
            });
        } else if (!wanted && cookie) {
            auto call = screenSaverCall(QStringLiteral("UnInhibit"));
            call << *cookie;
            cookie.reset();
            bus.asyncCall(call);
        }
    }
};

[[noreturn]] void failWithErrno(const std::string& what, int error)
{
    throw std::runtime_error(what + ": " + std::strerror(error));
}

QString autostartFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/dorvo.desktop");
}

// One argument of an Exec line: quoted, with the characters the desktop-entry rules reserve
// escaped, so that no program path can turn into more than the one argument.
QString execArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw std::runtime_error("the program path holds a control character");
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The string-value escapes come on top of the quoting; "%" would start a field code.
    return quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
        .replace(QStringLiteral("%"), QStringLiteral("%%"));
}

// Whether a desktop entry's main group says the entry must not run.
bool disabledEntry(const QByteArray& contents)
{
    bool inMainGroup = false;
    for (const auto& rawLine : contents.split('\n')) {
        const auto line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.indexOf('=');
        if (!inMainGroup || line.startsWith('#') || equals < 0)
            continue;
        const auto key = line.left(equals).trimmed();
        const auto value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return true;
    }
    return false;
}

// The last component of a path.
std::string nameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// "No application is set to open .xyz files", or "… to open NAME" for a name without an extension.
std::string noApplicationWords(const std::string& path)
{
    const auto name = nameOf(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return "No application is set to open " + name;
    std::string extension = name.substr(dot);
    for (auto& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return "No application is set to open " + extension + " files";
}

// Starts the application the desktop associates with the type of what is at `path` (GIO reads
// the desktop's associations and launches the program). Throws OpenFailure with `failure` when
// there is none or it cannot be started; `failure` empty means "no application" words.
void launchDefault(const std::string& path, const std::string& failure = {})
{
    if (!std::filesystem::exists(path))
        throw OpenFailure(nameOf(path) + " is no longer there");
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    GAppInfo* app = g_file_query_default_handler(file, nullptr, &error);
    std::string reason;
    const bool found = app != nullptr;
    bool launched = false;
    if (found) {
        GList files{file, nullptr, nullptr};
        launched = g_app_info_launch(app, &files, nullptr, &error);
        g_object_unref(app);
    }
    if (error) {
        reason = error->message;
        g_error_free(error);
    }
    g_object_unref(file);
    if (launched)
        return;
    logLine(QStringLiteral("Dorvo: could not open %1: %2").arg(QString::fromStdString(path), QString::fromStdString(reason)));
    if (!failure.empty())
        throw OpenFailure(failure);
    throw OpenFailure(found ? "Could not open " + nameOf(path) : noApplicationWords(path));
}

constexpr auto fileManagerService = "org.freedesktop.FileManager1";

// Whether a file manager answers on the session bus, running or started on demand. Asks the bus
// itself, which answers at once.
bool fileManagerOnBus(const QDBusConnection& bus)
{
    const auto* names = bus.interface();
    if (!names)
        return false;
    const auto service = QString::fromLatin1(fileManagerService);
    if (names->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

// Asks the file manager over D-Bus; without one, the folder opens in the default application.
void askFileManager(const QString& method, const QString& path, const QString& fallbackFolder)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !fileManagerOnBus(bus)) {
        launchDefault(fallbackFolder.toStdString(), "Could not open the folder");
        return;
    }
    auto call = QDBusMessage::createMethodCall(QString::fromLatin1(fileManagerService),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QString::fromLatin1(fileManagerService), method);
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fallbackFolder] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        try {
            launchDefault(fallbackFolder.toStdString(), "Could not open the folder");
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Dorvo: could not open the file manager: ") + QString::fromStdString(error.what()));
        }
    });
}
} // namespace

std::string protect(const std::string& secret)
{
    // The files that hold secrets are created readable by their owner only.
    return secret;
}

std::string unprotect(const std::string& stored)
{
    if (stored.starts_with(protectedMark))
        throw std::runtime_error("the value was protected for a Windows user");
    return stored;
}

std::string computerName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string appSupportDir()
{
    return (QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dorvo"))
        .toStdString();
}

void tuneAllocator()
{
    // glibc's defaults hand blocks of a few hundred KiB (the sockets' and TLS buffers) back to
    // the system as soon as they are freed, so every piece of a transfer faults its pages in
    // anew; that alone made uploads several times slower. Fixed thresholds keep them.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
}

void returnFreeMemory()
{
    malloc_trim(0);
}

void syncFolder(const std::string& path)
{
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

void shutdownSending(long long socketDescriptor)
{
    ::shutdown(int(socketDescriptor), SHUT_WR);
}

void keepAwake(bool on)
{
    static WakeLock lock;
    lock.wanted = on;
    lock.update();
}

std::vector<std::string> knownFolders()
{
    std::vector<std::string> folders;
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation})
        folders.push_back(QStandardPaths::writableLocation(location).toStdString());
    return folders;
}

std::string downloadsDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
}

bool autostartEnabled()
{
    QFile entry(autostartFile());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    return !disabledEntry(entry.readAll());
}

void setAutostart(bool enable)
{
    const auto path = autostartFile();
    if (!enable) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw std::runtime_error("could not remove " + path.toStdString());
        return;
    }
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("the program's path is unknown: " + error.message());
    const auto contents = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Dorvo\n"
                                         "Comment=Move files between this PC and your phones\n"
                                         "Exec=%1 --autostart\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execArgument(QString::fromStdString(program.string())));
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("could not create the folder of " + path.toStdString());
    QSaveFile file(path);
    const auto bytes = contents.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("could not write " + path.toStdString() + ": " + file.errorString().toStdString());
}

void openFolder(const std::string& path)
{
    const auto folder = QString::fromStdString(path);
    askFileManager(QStringLiteral("ShowFolders"), folder, folder);
}

void reveal(const std::string& path)
{
    const auto file = QString::fromStdString(path);
    askFileManager(QStringLiteral("ShowItems"), file, QFileInfo(file).absolutePath());
}

void openFile(const std::string& path)
{
    const auto file = QString::fromStdString(path);
    const QFileInfo info(file);
    const auto type = QMimeDatabase().mimeTypeForFile(info);
    std::vector<std::string> types{type.name().toStdString()};
    for (const auto& ancestor : type.allAncestors())
        types.push_back(ancestor.toStdString());
    if (info.isFile() && opensAsProgramOnLinux(path, types, info.isExecutable()))
        reveal(path);
    else
        launchDefault(path);
}

void markFromAnotherDevice(const std::string&)
{
    // Linux desktops keep no such mark; a file from elsewhere never gets the execute bit here.
}

MoveOutcome moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::moved;
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // The file system does not know the flag: a hard link refuses an existing target too.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str()); // a leftover is an old part file, removed by a later clean-up
            return MoveOutcome::moved;
        }
        error = errno;
        if (error == EPERM || error == ENOTSUP || error == EMLINK)
            return MoveOutcome::mustCopy;
    }
    if (error == EEXIST || error == ENOTEMPTY)
        return MoveOutcome::targetExists;
    if (error == EXDEV)
        return MoveOutcome::mustCopy;
    failWithErrno("could not move " + from + " to " + to, error);
}

void syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failWithErrno("could not open " + path, errno);
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!synced)
        failWithErrno("could not write " + path + " to disk", error);
}

void startWriteback(int fileDescriptor, long long offset, long long length)
{
    sync_file_range(fileDescriptor, offset, length, SYNC_FILE_RANGE_WRITE);
}

void onTerminationRequest(std::function<void()> handler)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, handler = std::move(handler)] {
        for (;;) {
            int received = 0;
            if (sigwait(&signals, &received) == 0)
                handler();
        }
    }).detach();
}

bool isHidden(const std::string&)
{
    return false;
}

std::string finalPath(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool isRedirect(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool moveToRecycleBin(const std::vector<std::string>& paths)
{
    // Qt 6.4 puts trashed files into the working folder when the user's data folder (home of
    // the trash) cannot be made, and calls that a success. Make the folder first, and undo a
    // move that did not end in a trash.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    bool all = true;
    for (const auto& path : paths) {
        const QString source = QFile::decodeName(path.c_str());
        QString trashed;
        if (!QFile::moveToTrash(source, &trashed)) {
            all = false;
        } else if (QDir::isRelativePath(trashed)) {
            const QFileInfo moved(trashed);
            const QString files = moved.absolutePath();
            const QString info = QDir::cleanPath(files + QStringLiteral("/../info"));
            QFile::remove(info + QLatin1Char('/') + moved.fileName() + QStringLiteral(".trashinfo"));
            std::rename(QFile::encodeName(moved.absoluteFilePath()).constData(), path.c_str());
            QDir().rmdir(files); // the folders Qt made there, once empty
            QDir().rmdir(info);
            logLine(QStringLiteral("Dorvo: no trash for ") + source);
            all = false;
        }
    }
    return all;
}

} // namespace dorvo::platform
