#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace dorvo {
namespace {
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}
} // namespace

QStringList argumentsOf(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Moves files between this computer and your phones."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption autostart(QStringLiteral("autostart"),
                                       QStringLiteral("Started at sign-in: keep the window hidden if the settings say so."));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without a window; log to standard error."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Keep the program's files in <dir>."), QStringLiteral("dir"));
    QCommandLineOption instancePort(QStringLiteral("instance-port"),
                                    QStringLiteral("Guard the single running copy on <port> (tests)."),
                                    QStringLiteral("port"));
    instancePort.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, version, autostart, headless, dataDir, instancePort});
    const auto helpText = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("dorvo"));

    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const auto problem = parser.errorText().isEmpty()
                                 ? QStringLiteral("Unexpected argument: ") + parser.positionalArguments().first()
                                 : parser.errorText();
        print(stderr, QStringLiteral("dorvo: ") + problem + QLatin1Char('\n') + helpText);
        return {std::nullopt, 2};
    }
    if (parser.isSet(help)) {
        print(stdout, helpText);
        return {std::nullopt, 0};
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("dorvo ") + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return {std::nullopt, 0};
    }
    CommandLine options{parser.isSet(autostart), parser.isSet(headless), parser.value(dataDir)};
    if (parser.isSet(instancePort)) {
        bool valid = false;
        const auto port = parser.value(instancePort).toUShort(&valid);
        if (!valid || port == 0) {
            print(stderr, QStringLiteral("dorvo: Not a port: ") + parser.value(instancePort) + QLatin1Char('\n'));
            return {std::nullopt, 2};
        }
        options.instancePort = port;
    }
    return {options, 0};
}

} // namespace dorvo
