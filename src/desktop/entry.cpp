#include "entry.h"

#include "command_line.h"
#include "core/detached.h"
#include "core/dorvo.h"
#include "desktop_settings.h"
#include "guarded_application.h"
#include "platform/platform.h"

#include <QCoreApplication>

namespace dorvo {
namespace {
QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// No window: the controller logs to standard error and runs until the process is asked to end.
int runHeadless(int argc, char* argv[], const CommandLine& options)
{
    platform::onTerminationRequest([] {
        if (auto* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    GuardedApplication<QCoreApplication> app(argc, argv);
    DesktopSettings::configureInstance(options.dataDir);
    DesktopSettings::I().load();
    Dorvo::Config config;
    config.dataDir = options.dataDir;
    Dorvo::configureInstance(std::move(config));
    Dorvo::I().settings = &DesktopSettings::I();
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
