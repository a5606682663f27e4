#include "entry.h"

#include "command_line.h"
#include "core/detached.h"
#include "core/dorvo.h"
#include "core/log.h"
#include "core/terminal_qr.h"
#include "guarded_application.h"
#include "platform/platform.h"

#include <QCoreApplication>

#include <cstdio>

namespace dorvo {
namespace {
QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Writes the pairing code as text and as a QR code to standard output.
void printPairingCode(const QString& code)
{
    QString text = QStringLiteral("Pairing code: ") + code + QLatin1Char('\n');
    try {
        text += terminalQr(code);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Dorvo: no QR code: ") + QString::fromUtf8(e.what()));
    }
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Prints the code once the controller is ready and again whenever its token changes (after
// every pairing, or when a fresh code is asked for).
void showPairingCodes(Dorvo& controller)
{
    auto printedToken = std::make_shared<QString>();
    QObject::connect(&controller, &Dorvo::changed, &controller, [&controller, printedToken] {
        if (!controller.ready || controller.pairToken == *printedToken)
            return;
        *printedToken = controller.pairToken;
        printPairingCode(controller.pairingCode());
    });
}

// No window: the controller logs to standard error and runs until the process is asked to end.
int runHeadless(int argc, char* argv[], const CommandLine& options)
{
    platform::onTerminationRequest([] {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    GuardedApplication<QCoreApplication> app(argc, argv);
    Dorvo::Config config;
    config.dataDir = options.dataDir;
    Dorvo::configureInstance(config);
    showPairingCodes(Dorvo::I());
    startDetached(Dorvo::I().start());
    return app.exec();
}
} // namespace

int runDorvo(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("dorvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DORVO_VERSION));
    const auto parsed = parseCommandLine(argumentsOf(argc, argv));
    if (!parsed.options)
        return parsed.exitCode;
    // Until the window exists, every start runs headless.
    return runHeadless(argc, argv, *parsed.options);
}

} // namespace dorvo
