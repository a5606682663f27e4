#pragma once

#include "core/controller/dorvo.h"
#include "support/fake_phone.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QProcess>

#include <cstdio>
#include <optional>

namespace dorvo::testing {

// A fake phone in a process of its own, so that the PC's side and the phone's each have an event
// loop of their own: the program runs itself with `--phone FOLDER CODE`.

// The phone's side: shares `folder`, pairs with `code` and serves until killed.
inline int runPhoneProcess(const QString& folder, const QString& code)
{
    FakePhone phone;
    QCoro::waitFor(phone.start());
    phone.share({folder});
    QCoro::waitFor(phone.pair(code));
    std::printf("paired\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// Runs the phone when the program was started as one; none otherwise.
inline std::optional<int> runIfPhone(const QStringList& arguments)
{
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--phone"))
        return runPhoneProcess(arguments[2], arguments[3]);
    return std::nullopt;
}

// The phone's process, killed when this goes.
struct PhoneProcess {
    QProcess process;
    ~PhoneProcess()
    {
        process.kill();
        process.waitForFinished(2000);
    }
};

// The PC's side: starts the phone sharing `folder` and completes once it paired with `pc`; false
// (with its error output printed) when the phone stopped first.
inline QCoro::Task<bool> startPhoneProcess(PhoneProcess& phone, Dorvo& pc, QString folder)
{
    auto& process = phone.process;
    using namespace std::chrono_literals;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--phone"), folder, pc.pairingCode()});
    while (pc.peers().empty()) {
        if (process.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "the phone stopped: %s\n", process.readAllStandardError().constData());
            co_return false;
        }
        co_await QCoro::sleepFor(20ms);
    }
    co_return true;
}

} // namespace dorvo::testing
