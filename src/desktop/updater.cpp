/*
 * Checks for and installs updates as coroutines on the event loop's thread, with _phase as the
 * state the public methods test and every change announced through changed(). check() fetches the
 * feed and keeps a newer release. install() downloads it to a per-version file in downloadDir,
 * then _verifyAndLaunch compares the digest, lets checkedSetup vet the file and hands it to
 * Config::launch. busy() covers the four in-flight phases, so a check or install started during
 * one returns at once. I() builds its instance once, so configureInstance only matters before the
 * first I() call.
 */
#include "updater.h"

#include "app_info.h"
#include "core/base/detached.h"
#include "core/base/log.h"
#include "core/base/worker.h"
#include "download_checks.h"
#include "links.h"
#include "site.h"
#include "update_setup.h"
#include "web_client.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>

namespace dorvo {
namespace {
using namespace std::chrono_literals;

constexpr auto checkEvery = 6h;
constexpr auto firstCheckAfter = 10s;

const QString digestMismatch = QStringLiteral("The download didn't match. Try again in a moment.");
const QString downloadFailed = QStringLiteral("Couldn't download the update. Check your connection and try again.");

QString errorOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// A feed's version goes into a file name: anything but letters, digits and ".+-_" is replaced.
QString safeForFileName(const QString& version)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9.+_-]"));
    auto safe = QString(version).replace(unsafe, QStringLiteral("_"));
    // "1.2/x" becomes "1.2_x", and "..1" becomes "_..1", so the name never begins with a dot.
    return safe.startsWith(QLatin1Char('.')) ? QLatin1Char('_') + safe : safe;
}

// Creates the download file afresh, readable by this user only. Whatever is at the path is
// removed first (a link, not what it points to); if something appears there again before the
// file is made, the creation fails instead of writing through it.
void createFresh(QFile& file)
{
    // With NewOnly the open fails if anything reappears at the path between the removal and the
    // open.
    QFile::remove(file.fileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot create " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
}
} // namespace

Updater::Updater(Config config, QObject* parent) : QObject(parent), _config(std::move(config)) {}

Updater::Config Updater::defaultConfig()
{
    Config config;
    config.feed = QUrl(siteUrl(QStringLiteral("/ostrel/dorvo/version.json")));
    config.downloadDir = QDir::tempPath();
    config.downloadKey = downloadKeyOfThisSystem();
    config.trust = {packageSigningKey(), signerKeySha256()};
    config.downloadPage = downloadPageUrl();
    config.openPage = openLink;
    config.launch = launchSetup;
    return config;
}

namespace {
std::optional<Updater::Config>& instanceConfig()
{
    // Holds a configuration only if configureInstance ran; it is read once, by the first I().
    static std::optional<Updater::Config> config;
    return config;
}
} // namespace

Updater& Updater::I()
{
    // The instance is built on the first call only; later configureInstance calls no longer change
    // it.
    static auto* instance = new Updater(instanceConfig().value_or(defaultConfig()));
    return *instance;
}

void Updater::configureInstance(Config config)
{
    instanceConfig() = std::move(config);
}

bool Updater::busy() const
{
    return _phase == UpdatePhase::checking || _phase == UpdatePhase::downloading || _phase == UpdatePhase::verifying
           || _phase == UpdatePhase::launching;
}

bool Updater::showBanner() const
{
    // Snoozing hides only that exact version; a newer release shows the banner again.
    if (!_release || _release->version == _snoozed)
        return false;
    // idle and upToDate never show it.
    return _phase == UpdatePhase::available || _phase == UpdatePhase::failed || busy();
}

void Updater::_setPhase(UpdatePhase phase)
{
    _phase = phase;
    Q_EMIT changed();
}

void Updater::start()
{
    if (_timer)
        return;
    _timer = std::make_unique<QTimer>();
    // Each timeout starts a detached check; the periodic interval runs independently of the first
    // check.
    connect(_timer.get(), &QTimer::timeout, this, [this] { startDetached(check()); });
    _timer->start(checkEvery);
    // The timer is the context object, so destroying it in stop() also cancels this pending first
    // check.
    QTimer::singleShot(firstCheckAfter, _timer.get(), [this] { startDetached(check()); });
    Q_EMIT changed();
}

void Updater::stop()
{
    if (!_timer)
        return;
    _timer.reset(); // and the first check with it
    Q_EMIT changed();
}

void Updater::snooze()
{
    // Snoozing with no release on offer clears any earlier snooze.
    _snoozed = _release ? std::optional(_release->version) : std::nullopt;
    Q_EMIT changed();
}

QCoro::Task<> Updater::check(bool manual)
{
    if (busy())
        co_return;
    // Remembered so a failed automatic check restores it: an offered release stays "available"
    // when a later background check can't reach the feed.
    const auto before = _phase;
    _setPhase(UpdatePhase::checking);
    try {
        auto checking = _check(manual);
        co_await checking;
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: update check failed: ") + errorOf(error));
        // Set on every failure, but only the failed phase displays it.
        _error = QStringLiteral("Couldn't reach ") + downloadPageCaption();
        _setPhase(manual ? UpdatePhase::failed : before);
    }
}

QCoro::Task<> Updater::_check(bool manual)
{
    const auto& info = appInfo();
    _currentVersion = info.version;
    bool numeric = false;
    // A build number that isn't a decimal integer counts as 0.
    const auto build = info.buildNumber.toLongLong(&numeric, 10);
    _currentBuild = numeric ? build : 0;

    // GCC 12 destroys temporaries of a co_await expression twice: tasks and their arguments are
    // named locals throughout this file.
    auto fetching = fetch(_config.feed, _config.feedConnectLimit, _config.feedReplyLimit);
    const auto answer = co_await fetching;
    // Any status other than 200 is thrown and handled by check() as a failed check.
    if (answer.status != 200)
        throw std::runtime_error("HTTP " + std::to_string(answer.status));
    // A build that cannot verify a download reads the feed unsigned, only to announce releases.
    const auto key = trustIsComplete(_config.trust) ? _config.trust.packageKey : QByteArray();
    // With an incomplete trust the key passed in is empty.
    auto release = readRelease(answer.body, _config.downloadKey, key);
    // No release, or one that isn't newer, clears the offer and reports upToDate.
    if (release && isNewer(release->version, release->build, _currentVersion, _currentBuild)) {
        _release = std::move(release);
        // A manual check that finds a release clears the snooze, so the banner shows again.
        if (manual)
            _snoozed.reset();
        _setPhase(UpdatePhase::available);
    } else {
        _release.reset();
        _setPhase(UpdatePhase::upToDate);
    }
}

QString Updater::_downloadPath(const Release& release) const
{
    const auto name = QFileInfo(release.url.path()).fileName();
    QString extension;
    // On Windows, a feed file "x.zip" with version "2.1" gives "Dorvo-Setup-2.1.zip", whose name
    // without ".zip" is the folder unpackedSetup uses; any other name gets ".exe".
    if (_config.downloadKey == QLatin1String("windows")) {
        extension = name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) ? QStringLiteral(".zip") : QStringLiteral(".exe");
    } else {
        // A package keeps its kind, by which the desktop picks its installer; the feed offers
        // nothing else (readRelease).
        extension = linuxPackageSuffix(release.url).value_or(QString());
        if (extension.isEmpty())
            throw std::runtime_error("not a package: " + name.toStdString());
    }
    return QDir(_config.downloadDir).filePath(QStringLiteral("Dorvo-Setup-") + safeForFileName(release.version) + extension);
}

QCoro::Task<> Updater::install()
{
    if (!_release || busy())
        co_return;
    // Copied, so the coroutine keeps its own release across suspensions even if _release changes.
    const auto release = *_release;
    // An unverified release only opens the download page and leaves the phase as it was.
    if (!release.verified) {
        if (_config.openPage)
            _config.openPage(_config.downloadPage);
        co_return;
    }
    _progress = 0;
    _setPhase(UpdatePhase::downloading);
    try {
        const auto target = _downloadPath(release);
        auto downloading = _download(release.url, target);
        const auto path = co_await downloading;
        _setPhase(UpdatePhase::verifying);
        auto verifying = _verifyAndLaunch(path, release);
        co_await verifying;
    } catch (const UpdateError& error) {
        _fail(errorOf(error), errorOf(error));
    } catch (const std::exception& error) {
        _fail(errorOf(error), downloadFailed);
    }
}

void Updater::_fail(const QString& logged, const QString& shown)
{
    logLine(QStringLiteral("Dorvo: update failed: ") + logged);
    _error = shown;
    _setPhase(UpdatePhase::failed);
}

QCoro::Task<QString> Updater::_download(QUrl url, QString path)
{
    WebClient client;
    auto* reply = client.get(url, _config.downloadConnectLimit);
    // Wakes the loop below when the reply moves; when it stays quiet for the stall limit, the
    // timer runs out by itself.
    QTimer wake;
    wake.setSingleShot(true);
    // Restarting the single-shot timer with zero delay ends the wait below almost at once when the
    // reply makes progress.
    const auto nudge = [&wake] { wake.start(0); };
    connect(reply, &QNetworkReply::metaDataChanged, &wake, nudge);
    connect(reply, &QNetworkReply::readyRead, &wake, nudge);
    connect(reply, &QNetworkReply::finished, &wake, nudge);

    QFile file(path);
    std::optional<qint64> length;
    qint64 written = 0;
    double reported = 0;
    while (true) {
        // The file is created only once an HTTP status is known and requireOk has passed, so
        // nothing is written before the reply has been checked.
        if (!file.isOpen() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            requireOk(reply);
            const auto announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid())
                length = announced.toLongLong();
            createFresh(file);
        }
        if (file.isOpen() && reply->bytesAvailable() > 0) {
            const auto chunk = reply->readAll();
            if (file.write(chunk) != chunk.size())
                throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
            written += chunk.size();
            // Progress is announced only in steps of at least one percent: for a 10 MB download,
            // about every 100 KB.
            if (length && *length > 0 && double(written) / double(*length) - reported >= 0.01) {
                // Clamped so bytes beyond the announced length never show more than 100 %.
                reported = _progress = std::min(1.0, double(written) / double(*length));
                Q_EMIT changed();
            }
            // Available data is drained before the finished flag is checked, so the last chunk is
            // never skipped.
            continue;
        }
        if (reply->isFinished())
            break;
        // A wait ends after stallLimit unless a reply signal shortens it.
        wake.start(_config.stallLimit);
        auto waiting = qCoro(wake).waitForTimeout();
        co_await waiting;
        const bool moved = reply->isFinished() || reply->bytesAvailable() > 0
                           || (!file.isOpen() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
        // Only a wait that ran its full course with no new data, status or finish counts as a
        // stall.
        if (!moved) {
            reply->abort();
            throw std::runtime_error("no data for " + std::to_string(_config.stallLimit.count()) + " ms");
        }
    }
    requireOk(reply);
    file.close();
    // With 1,000 announced bytes and 900 written, the download counts as cut short even if the
    // reply reports no error.
    if (length && written != *length)
        throw std::runtime_error("download cut short");
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    co_return path;
}

QCoro::Task<> Updater::_verifyAndLaunch(QString path, Release release)
{
    // The digest the signed manifest names is checked before anything reads the download.
    if (release.sha256) {
        // Hashing runs on a worker thread so the event loop stays responsive.
        auto hashing = onWorker([path] { return fileSha256(path); });
        const auto digest = co_await hashing;
        if (digest != *release.sha256)
            throw UpdateError(digestMismatch.toStdString());
    }
    // A release without a digest skips the check above but is refused by checkedSetup.
    auto checking = checkedSetup(path, release, _config.trust);
    const auto setup = co_await checking;
    _setPhase(UpdatePhase::launching);
    // A missing launcher counts like a refusal and surfaces as the generic download message.
    if (!_config.launch || !_config.launch(setup))
        throw std::runtime_error("the system did not start " + setup.toStdString());
    // The pause comes before quit, so the launching status stays visible for quitDelay.
    auto pause = QCoro::sleepFor(_config.quitDelay);
    co_await pause;
    // With quit set, the program ends here and the phase stays launching.
    if (_config.quit) {
        _config.quit();
        co_return;
    }
    // The installer runs beside the program and is the system's now: the program may look for
    // updates again.
    _handedOver = release.version;
    // Clearing the release lets the next check offer updates again.
    _release.reset();
    _setPhase(UpdatePhase::idle);
}

QString updateStatus(const Updater& updater)
{
    // Empty when no release is held, as in the checking phase.
    const auto version = updater.release() ? updater.release()->version : QString();
    switch (updater.phase()) {
    case UpdatePhase::idle:
        if (updater.handedOver())
            return QStringLiteral("Opened the installer for Dorvo %1.").arg(*updater.handedOver());
        return updater.scheduled() ? QStringLiteral("Dorvo looks for updates on its own every few hours.")
                                   : QStringLiteral("Dorvo looks for updates when you ask.");
    case UpdatePhase::checking:
        return QStringLiteral("Checking for updates…");
    case UpdatePhase::upToDate:
        return QStringLiteral("You're on the latest version.");
    case UpdatePhase::available:
        if (!updater.canInstall())
            return QStringLiteral("Dorvo %1 is out. Get it from %2.").arg(version, downloadPageCaption());
        return QStringLiteral("Dorvo %1 is ready to install.").arg(version);
    case UpdatePhase::downloading:
        // A progress of 0.456 shows as "46%".
        return QStringLiteral("Downloading Dorvo %1 · %2%").arg(version).arg(qRound(updater.progress() * 100));
    case UpdatePhase::verifying:
        return QStringLiteral("Checking the signature…");
    case UpdatePhase::launching:
        return launchingText();
    case UpdatePhase::failed:
        // A failed phase without a stored message shows the generic sentence.
        return updater.error().value_or(QStringLiteral("Something went wrong."));
    }
    return {};
}

} // namespace dorvo
