/*
 * Turns the arguments into a CommandLine with QCommandLineParser and prints the help, version or
 * error text itself. The first positional argument picks the command; positional arguments that
 * all name existing paths mean send. The help is the parser's own text, with the executable name
 * filled in, followed by the list of commands. Each refusal prints the problem and then the help
 * to standard error and gives exit code 2.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace dorvo {
namespace {
// Converts to the local 8-bit encoding and writes no newline of its own.
void print(FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Appended after the parser's generated help, which lists only the options.
const QString commandsHelp = QStringLiteral(
    "\nCommands (for the running copy, which is started when none runs):\n"
    "  send [--to PHONE] [--no-wait] [--json] PATH...\n"
    "                     Send files and folders to a phone: PHONE is its name or id, else the\n"
    "                     only online one. Waits until the phone has every file. Exit status:\n"
    "                     0 sent, 1 failed or cancelled, 2 usage error, 3 no phone paired or online.\n"
    "  devices [--json]   List the paired phones.\n"
    "  pairing-code [--qr]\n"
    "                     Show the code a phone scans to pair.\n"
    "  PATH...            As send, for file managers' \"Open with\".\n");

// Only these words count as a command in the first positional place; any other word is treated as
// a path.
const QStringList commands = {QStringLiteral("send"), QStringLiteral("devices"), QStringLiteral("pairing-code")};

// The options that belong to one command only; empty when the combination is fine.
QString misplacedOption(const CommandLine& options)
{
    // The rules are checked in order and only the first misplaced option is named; for example
    // "devices --to x --qr" reports --to. --json fits any command, but not starting the program.
    const bool sending = options.command == QLatin1String("send");
    if (!sending && options.to)
        return QStringLiteral("--to");
    if (!sending && options.noWait)
        return QStringLiteral("--no-wait");
    if (options.command.isEmpty() && options.json)
        return QStringLiteral("--json");
    if (options.command != QLatin1String("pairing-code") && options.qr)
        return QStringLiteral("--qr");
    return {};
}
} // namespace

// Decodes every argument, argv[0] included, from the local 8-bit encoding.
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
    // Hidden from the help but still parsed like the other options.
    instancePort.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("send: the phone, by name or id."),
                                QStringLiteral("phone"));
    const QCommandLineOption noWait(QStringLiteral("no-wait"),
                                    QStringLiteral("send: return once the running copy took the files."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("send, devices: one JSON document for scripts."));
    const QCommandLineOption qr(QStringLiteral("qr"), QStringLiteral("pairing-code: also as a QR code."));
    parser.addOptions({help, version, autostart, headless, dataDir, instancePort, to, noWait, json, qr});
    // Taken after addOptions, so the generated text lists every option that is not hidden.
    const auto helpText =
        parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("dorvo")) + commandsHelp;

    auto refuse = [&helpText](const QString& problem) {
        print(stderr, QStringLiteral("dorvo: ") + problem + QLatin1Char('\n') + helpText);
        return ParsedCommandLine{std::nullopt, 2};
    };
    // An unknown option, or --data-dir given no value, is refused with the parser's own message.
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    auto positional = parser.positionalArguments();
    QString command;
    // Example: "send a.txt" gives send with paths [a.txt]; "a.txt" alone is checked and then
    // becomes send; "devices x" keeps x and is refused below.
    if (!positional.isEmpty() && commands.contains(positional.first())) {
        command = positional.takeFirst();
    } else if (!positional.isEmpty()) {
        // Paths alone are a send; anything else is a mistake.
        for (const auto& argument : positional)
            if (!QFileInfo::exists(argument))
                return refuse(QStringLiteral("Unexpected argument: ") + argument);
        command = QStringLiteral("send");
    }
    // These usage checks come before --help and --version, so those two work only when the rest of
    // the line is valid.
    if (command == QLatin1String("send") && positional.isEmpty())
        return refuse(QStringLiteral("Name the files or folders to send."));
    if (command != QLatin1String("send") && !positional.isEmpty())
        return refuse(QStringLiteral("Unexpected argument: ") + positional.first());
    if (parser.isSet(help)) {
        print(stdout, helpText);
        return {std::nullopt, 0};
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("dorvo ") + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return {std::nullopt, 0};
    }
    // Fills the first three fields in declaration order (autostart, headless, dataDir); an unset
    // --data-dir gives an empty text, which selects the per-user folder.
    CommandLine options{parser.isSet(autostart), parser.isSet(headless), parser.value(dataDir)};
    options.command = command;
    options.paths = positional;
    if (parser.isSet(to))
        options.to = parser.value(to);
    options.noWait = parser.isSet(noWait);
    options.json = parser.isSet(json);
    options.qr = parser.isSet(qr);
    if (const auto option = misplacedOption(options); !option.isEmpty())
        return refuse(option + QStringLiteral(" does not go with ")
                      + (command.isEmpty() ? QStringLiteral("starting the program") : command));
    if (parser.isSet(instancePort)) {
        bool valid = false;
        // toUShort rejects non-digits and values above 65535, and 0 is refused as well; unlike a
        // refusal, this error prints no help.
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
