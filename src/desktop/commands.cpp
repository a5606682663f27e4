/*
 * Runs one command-line command against the running copy and then ends the process. runCommand
 * makes a QCoreApplication and queues runAndQuit on its loop, and runAndQuit writes the exit code
 * and calls QCoreApplication::exit. commandTarget builds the arguments a newly started copy would
 * need.
 */
#include "commands.h"

#include "core/base/detached.h"
#include "desktop/phone_choice.h"

#include <QCoreApplication>

#include <cstdio>

namespace dorvo {
namespace {
// On Windows a window is always assumed possible; elsewhere either the X11 or the Wayland display
// variable must be set.
bool hasDisplay()
{
#ifdef Q_OS_WIN
    return true;
#else
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

QCoro::Task<> runAndQuit(CommandLine options, int* exitCode)
{
    try {
        // Any command other than send or devices runs as pairing-code.
        if (options.command == QLatin1String("send"))
            *exitCode = co_await sendCommand(options);
        else if (options.command == QLatin1String("devices"))
            *exitCode = co_await devicesCommand(options);
        else
            *exitCode = co_await pairingCodeCommand(options);
    } catch (const CommandFailure& failure) {
        printError(QStringLiteral("dorvo: ") + failure.message + QLatin1Char('\n'));
        *exitCode = failure.exitCode;
    }
    // This ends app.exec() in runCommand, which then returns the same exitCode.
    QCoreApplication::exit(*exitCode);
}
} // namespace

void printOut(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void printError(const QString& text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

CommandTarget commandTarget(const CommandLine& options)
{
    CommandTarget target{options.dataDir, options.instancePort, QCoreApplication::applicationFilePath(), {}};
    if (!options.dataDir.isEmpty())
        target.startArguments << QStringLiteral("--data-dir") << options.dataDir;
    // The port is passed on only when it differs from a default-constructed CommandLine's, so
    // otherwise the started copy uses its own default.
    if (options.instancePort != CommandLine().instancePort)
        target.startArguments << QStringLiteral("--instance-port") << QString::number(options.instancePort);
    if (!hasDisplay())
        target.startArguments << QStringLiteral("--headless");
    return target;
}

int runCommand(int argc, char* argv[], const CommandLine& options)
{
    QCoreApplication app(argc, argv);
    int exitCode = exitFailed;
    // Queued so the coroutine starts only once app.exec() runs the loop; exitCode starts as
    // exitFailed until runAndQuit sets it.
    QMetaObject::invokeMethod(
        &app, [&options, &exitCode] { startDetached(runAndQuit(options, &exitCode)); }, Qt::QueuedConnection);
    app.exec();
    return exitCode;
}

} // namespace dorvo
