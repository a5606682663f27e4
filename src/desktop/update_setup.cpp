#include "update_setup.h"

#include "core/base/worker.h"
#include "download_checks.h"
#include "platform/platform.h"
#include "updater.h"

#include <QDesktopServices>
#include <QUrl>

namespace dorvo {
namespace {
const char* const notSigned = "The new setup is not signed, so Dorvo will not run it.";
const char* const signedBySomeoneElse = "The new setup is signed by someone else, so Dorvo will not run it.";

#ifdef Q_OS_WIN
QCoro::Task<QString> unpackedSetup(QString zip)
{
    // The zip "Dorvo-Setup-<version>.zip" unpacks into the folder "Dorvo-Setup-<version>".
    const auto folder = zip.chopped(4);
    auto unpacking = onWorker(
        [zip, folder] { return QString::fromStdString(platform::unpackSetup(zip.toStdString(), folder.toStdString())); });
    const auto setup = co_await unpacking;
    if (setup.isEmpty())
        throw UpdateError("The download has no setup inside.");
    co_return setup;
}
#endif
} // namespace

QCoro::Task<QString> checkedSetup(QString path, Release release, SetupTrust trust)
{
#ifdef Q_OS_WIN
    Q_UNUSED(release);
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        auto unpacking = unpackedSetup(path);
        path = co_await unpacking;
    }
    auto reading = onWorker([path] { return QString::fromStdString(platform::setupSigner(path.toStdString())); });
    const auto signer = co_await reading;
    if (signer.isEmpty())
        throw UpdateError(notSigned);
    if (signer != trust.expectedSigner)
        throw UpdateError(signedBySomeoneElse);
#else
    if (!release.signature || trust.packageKey.isEmpty())
        throw UpdateError(notSigned);
    const auto signature = *release.signature;
    const auto key = trust.packageKey;
    // GCC 12 destroys temporaries of a co_await expression twice: the task is a named local.
    auto verifying = onWorker([path, signature, key] { return ed25519SignatureValid(path, signature, key); });
    const bool valid = co_await verifying;
    if (!valid)
        throw UpdateError(notSigned);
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
