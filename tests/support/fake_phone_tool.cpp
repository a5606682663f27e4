// The fake phone as a program of its own, for tests written in Python: it pairs with the pairing
// code given as its argument and then reports on standard output, one line each:
//   "paired <pc id>"            after pairing
//   "inbox <folder>"            where files sent to it land
//   "request <METHOD> <path>"   every request its server receives
//   "landed <name>"             every file that landed whole
//   "cancelled <transfer id>"   with --cancel-offers, every offer it cancels at once
// It runs until its standard input closes.
//
// Usage: fake_phone_tool <pairing code> [--name NAME] [--cancel-offers]

#include "core/base/detached.h"
#include "support/fake_phone.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QCoro::Task<> run(dorvo::testing::FakePhone& phone, QString code, bool cancelOffers)
{
    using namespace dorvo;
    co_await phone.start();
    auto& controller = phone.controller();
    QObject::connect(&phone, &testing::FakePhone::requestReceived, &phone,
                     [](const QByteArray& request) { say(QStringLiteral("request ") + QString::fromUtf8(request)); });
    QObject::connect(&controller, &Dorvo::published, &phone, [&controller, cancelOffers](const DorvoEventPtr& event) {
        if (std::dynamic_pointer_cast<const TransferStarted>(event) && cancelOffers && !controller.transfers().empty()) {
            const auto transfer = controller.transfers().front();
            controller.incomingCancel(nullptr, transfer->transferId);
            say(QStringLiteral("cancelled ") + transfer->transferId);
        } else if (const auto landed = std::dynamic_pointer_cast<const FilesLanded>(event)) {
            for (const auto& file : landed->files)
                say(QStringLiteral("landed ") + file->name);
        }
    });
    co_await phone.pair(code);
    say(QStringLiteral("paired ") + phone.pc()->id);
    say(QStringLiteral("inbox ") + controller.inbox->dir());
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    auto arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fputs("usage: fake_phone_tool <pairing code> [--name NAME] [--cancel-offers]\n", stderr);
        return 2;
    }
    const auto code = arguments.takeFirst();
    const auto nameAt = arguments.indexOf(QStringLiteral("--name"));
    const auto name = nameAt >= 0 ? arguments.value(nameAt + 1) : QStringLiteral("Pixel");
    dorvo::testing::FakePhone phone(name);
    QMetaObject::invokeMethod(
        &app,
        [&] { dorvo::startDetached(run(phone, code, arguments.contains(QStringLiteral("--cancel-offers")))); },
        Qt::QueuedConnection);
    // Ends with its standard input, so a test that dies takes the phone with it.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
