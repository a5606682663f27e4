#include "update_setup.h"

#include "core/base/worker.h"
#include "platform/platform.h"
#include "updater.h"

#include <QDesktopServices>
#include <QUrl>

namespace dorvo {
namespace {
const char* const notSigned = "The new setup is not signed, so Dorvo will not run it.";
const char* const signedBySomeoneElse = "The new setup is signed by someone else, so Dorvo will not run it.";

#ifdef Q_OS_WIN
const char* const unsafeArchive = "The download has files that would land outside its folder, so Dorvo will not run it.";

QCoro::Task<QString> unpackedSetup(QString zip)
{
    // The zip "Dorvo-Setup-<version>.zip" unpacks into the folder "Dorvo-Setup-<version>".
    const auto folder = zip.chopped(4);
    auto unpacking = onWorker([zip, folder] {
        try {
            return QString::fromStdString(platform::unpackSetup(zip.toStdString(), folder.toStdString()));
        } catch (const platform::UnsafeArchive& error) {
            throw UpdateError(std::string(unsafeArchive) + " (" + error.what() + ")");
        }
    });
    const auto setup = co_await unpacking;
    if (setup.isEmpty())
        throw UpdateError("The download has no setup inside.");
    co_return setup;
}
#endif
} // namespace

bool trustIsComplete(const SetupTrust& trust)
{
#ifdef Q_OS_WIN
    return !trust.packageKey.isEmpty() && !trust.signerKey.isEmpty();
#else
    return !trust.packageKey.isEmpty();
#endif
}

QCoro::Task<QString> checkedSetup(QString path, Release release, SetupTrust trust)
{
    // Only a download whose digest a signed manifest vouches for comes this far.
    if (!release.verified || !release.sha256 || !trustIsComplete(trust))
        throw UpdateError(notSigned);
#ifdef Q_OS_WIN
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        auto unpacking = unpackedSetup(path);
        path = co_await unpacking;
    }
    // GCC 12 destroys temporaries of a co_await expression twice: the task is a named local.
    auto reading = onWorker([path] { return QString::fromStdString(platform::setupSignerKey(path.toStdString())); });
    const auto signerKey = co_await reading;
    if (signerKey.isEmpty())
        throw UpdateError(notSigned);
    if (signerKey != trust.signerKey.toLower())
        throw UpdateError(signedBySomeoneElse);
#endif
    co_return path;
}

bool launchSetup(const QString& path)
{
#ifdef Q_OS_WIN
    platform::startSetup(path.toStdString());
    return true;
#else
    // Not openLink, which opens web and store addresses only; the package's suffix picks the
    // desktop's installer.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

bool setupReplacesProgram()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QString launchingText()
{
    return setupReplacesProgram() ? QStringLiteral("Installing. Dorvo will reopen in a moment.")
                                  : QStringLiteral("Opening the installer…");
}

} // namespace dorvo
