#pragma once

#include "release.h"
#include "update_setup.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace dorvo {

enum class UpdatePhase { idle, checking, upToDate, available, downloading, verifying, launching, failed };

// A failure of an install whose text is the sentence to show as it stands.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps the program current: reads the maker's release feed every six hours (and when the user
// asks), and on the user's word downloads the new version, verifies it and hands it to the
// system. Notifies through `changed()`. Everything runs on the event loop's thread; two checks
// or installs never overlap.
class Updater : public QObject {
    Q_OBJECT

public:
    using Milliseconds = std::chrono::milliseconds;

    // What differs between the program and its tests.
    struct Config {
        QUrl feed;
        QString downloadDir; // the system's temporary folder
        QString downloadKey; // the feed member of this system's download
        Milliseconds feedConnectLimit{10'000};
        Milliseconds feedReplyLimit{15'000};
        Milliseconds downloadConnectLimit{15'000};
        Milliseconds stallLimit{30'000};
        Milliseconds quitDelay{800};
        SetupTrust trust;
        // Where a release is found when the build cannot verify downloads, and how it is opened.
        QString downloadPage;
        std::function<bool(const QString& url)> openPage;
        // Hands a verified setup or package to the system; true when it took it.
        std::function<bool(const QString& path)> launch;
        // Ends the program after a setup started, where the setup replaces it (see
        // setupReplacesProgram); none leaves the program running, and the updater idle.
        std::function<void()> quit;
    };

    explicit Updater(Config config, QObject* parent = nullptr);

    // The process-wide updater, made on first use with the configuration given before (tests),
    // else the program's own.
    static Updater& I();
    static void configureInstance(Config config);
    // The program's own: the maker's feed, the temporary folder, this system's download and
    // trust; `quit` is left to the entry, which owns the tray.
    static Config defaultConfig();

    UpdatePhase phase() const { return _phase; }
    const std::optional<Release>& release() const { return _release; }
    double progress() const { return _progress; }
    const std::optional<QString>& error() const { return _error; }
    const QString& currentVersion() const { return _currentVersion; }
    qint64 currentBuild() const { return _currentBuild; }
    const std::optional<QString>& snoozed() const { return _snoozed; }
    // The version last handed to the system's installer, which runs beside the program.
    const std::optional<QString>& handedOver() const { return _handedOver; }
    // Whether `install` downloads the release on offer; otherwise it opens the download page.
    bool canInstall() const { return _release && _release->verified; }

    // Starts the schedule once (a check 10 s from now, then every six hours); later calls do nothing.
    void start();
    // Ends the schedule: no check happens unless asked for. `start` begins it again.
    void stop();
    bool scheduled() const { return _timer != nullptr; }

    // Looks for a newer release. Never fails: an automatic check that fails leaves the phase as
    // it was, a manual one ends in `failed` with the sentence to show.
    QCoro::Task<> check(bool manual = false);

    // Downloads, verifies and launches the setup of `release`, or, for a release the build cannot
    // verify, opens the download page and changes nothing. Never fails: a failure ends in
    // `failed` with the sentence to show. Once an installer that runs beside the program has the
    // package, the updater is `idle` again and holds no release.
    QCoro::Task<> install();

    // Hides the banner for the release on offer.
    void snooze();

    bool showBanner() const;
    bool busy() const;

Q_SIGNALS:
    void changed();

private:
    void _setPhase(UpdatePhase phase);
    QCoro::Task<> _check(bool manual);
    QCoro::Task<QString> _download(QUrl url, QString path);
    QCoro::Task<> _verifyAndLaunch(QString path, Release release);
    QString _downloadPath(const Release& release) const;
    void _fail(const QString& logged, const QString& shown);

    Config _config;
    UpdatePhase _phase = UpdatePhase::idle;
    std::optional<Release> _release;
    double _progress = 0;
    std::optional<QString> _error;
    QString _currentVersion;
    qint64 _currentBuild = 0;
    std::optional<QString> _snoozed;
    std::optional<QString> _handedOver;
    std::unique_ptr<QTimer> _timer;
};

// The line the banner and the settings show for the updater's phase.
QString updateStatus(const Updater& updater);

} // namespace dorvo
