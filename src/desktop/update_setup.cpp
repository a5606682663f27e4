#include "update_setup.h"

#include "core/base/worker.h"
#include "download_checks.h"
#include "links.h"
#include "platform/platform.h"
#include "updater.h"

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
    const auto setup = co_await onWorker(
        [zip, folder] { return QString::fromStdString(platform::unpackSetup(zip.toStdString(), folder.toStdString())); });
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
    if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        path = co_await unpackedSetup(path);
    const auto signer = co_await onWorker([path] { return QString::fromStdString(platform::setupSigner(path.toStdString())); });
    if (signer.isEmpty())
        throw UpdateError(notSigned);
    if (signer != trust.expectedSigner)
        throw UpdateError(signedBySomeoneElse);
#else
    if (!release.signature || trust.packageKey.isEmpty())
        throw UpdateError(notSigned);
    const auto signature = *release.signature;
    const auto key = trust.packageKey;
    const bool valid = co_await onWorker([path, signature, key] { return ed25519SignatureValid(path, signature, key); });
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
    return openLink(QUrl::fromLocalFile(path).toString());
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
