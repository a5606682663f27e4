// `dorvo send`: hands paths to the running copy, which sends them as a drop on the window does,
// and shows the transfer's progress until it ends.

#include "commands.h"

#include "core/base/format.h"
#include "desktop/phone_choice.h"

#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace dorvo {
namespace {
bool stdoutIsTerminal()
{
#ifdef Q_OS_WIN
    // Decides whether progress is rewritten in place or printed as plain lines.
    return _isatty(_fileno(stdout));
#else
    return isatty(fileno(stdout));
#endif
}

// Windows always gets 80; elsewhere the ioctl fails or gives 0 columns when stdout is not a
// terminal, which also falls back to 80.
int terminalColumns()
{
#ifndef Q_OS_WIN
    winsize size{};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}

QString textOf(const Json& message, const char* key)
{
    return textIfPresent(message, key).value_or(QString());
}

qint64 numberOf(const Json& message, const char* key)
{
    // A missing or non-numeric member gives 0; any number is converted to qint64.
    return message.contains(key) && message[key].is_number() ? message[key].get<qint64>() : 0;
}

// "2 of 3 files · 12.5 MB of 40 MB · 31% · 5.1 MB/s" for a progress event.
QString progressLine(const Json& progress)
{
    const auto total = numberOf(progress, "total");
    const auto bytes = numberOf(progress, "bytes");
    // A total of 0 shows 100% and avoids dividing by zero; 12.5 MB of 40 MB gives 31, the integer
    // division truncating.
    const auto percent = total > 0 ? bytes * 100 / total : 100;
    QString line = QStringLiteral("%1 of %2 files · %3 of %4 · %5%")
                       .arg(numberOf(progress, "filesDone"))
                       .arg(numberOf(progress, "files"))
                       .arg(formatBytes(double(bytes)), formatBytes(double(total)))
                       .arg(percent);
    const auto state = textOf(progress, "state");
    // While retrying, the error takes the place of the speed; the speed shows only when it is
    // positive.
    if (state == QLatin1String("retrying"))
        line += QStringLiteral(" · ") + textOf(progress, "error");
    else if (progress.contains("speed") && progress["speed"].is_number() && progress["speed"].get<double>() > 0)
        line += QStringLiteral(" · ") + formatSpeed(progress["speed"].get<double>());
    return line;
}

// Progress for a person: one line rewritten in place on a terminal; elsewhere (a log, a pipe) a
// plain line whenever a file is done or the state changes.
class ProgressPrinter {
public:
    explicit ProgressPrinter(bool terminal)
        : _terminal(terminal)
    {
    }

    void accepted(const Json& event)
    {
        // The phone's name sits in a nested object; without one the text ends with "to ".
        const auto phone = event.contains("phone") ? textOf(event["phone"], "name") : QString();
        _line(QStringLiteral("Sending %1 file(s), %2, to %3")
                  .arg(numberOf(event, "files"))
                  .arg(formatBytes(double(numberOf(event, "total"))), phone),
              true);
    }

    void progress(const Json& event)
    {
        // The key of the current step, such as "2/sending": off a terminal a line is printed only
        // when it changes, so a log gets one line per finished file or state change.
        const auto step = QStringLiteral("%1/%2").arg(numberOf(event, "filesDone")).arg(textOf(event, "state"));
        if (_terminal) {
            _line(progressLine(event) + QStringLiteral(" · ") + textOf(event, "file"), false);
        } else if (step != _lastStep) {
            _line(progressLine(event), true);
        }
        _lastStep = step;
    }

    // Ends an updating line, so what follows starts on a line of its own.
    void close()
    {
        if (_open)
            printOut(QStringLiteral("\n"));
        _open = false;
    }

private:
    void _line(const QString& text, bool whole)
    {
        if (!_terminal) {
            printOut(text + QLatin1Char('\n'));
            return;
        }
        if (whole) {
            close();
            printOut(text + QLatin1Char('\n'));
            return;
        }
        // Cut to the terminal's width so that the carriage return goes back to the line's start.
        printOut(QStringLiteral("\r\x1b[K") + text.left(std::max(10, terminalColumns() - 1)));
        _open = true;
    }

    bool _terminal;
    bool _open = false;
    QString _lastStep;
};
} // namespace

QCoro::Task<int> sendCommand(CommandLine options)
{
    Json paths = Json::array();
    for (const auto& path : options.paths) {
        const QFileInfo info(path);
        // Every path is checked before the running copy is contacted; the first missing one ends
        // the command with exitUsage, and with --json also prints a JSON object with the exit and
        // error on stdout.
        if (!info.exists()) {
            const auto error = QStringLiteral("No such file or folder: ") + path;
            printError(QStringLiteral("dorvo: ") + error + QLatin1Char('\n'));
            if (options.json)
                printOut(QString::fromStdString(Json{{"exit", exitUsage}, {"error", error.toStdString()}}.dump()) + QLatin1Char('\n'));
            co_return exitUsage;
        }
        // The paths go to another process, so they are sent absolute rather than relative to this
        // shell's folder.
        paths.push_back(info.absoluteFilePath().toStdString());
    }
    Json request = {{"command", "send"}, {"paths", paths}, {"wait", !options.noWait}};
    if (options.to)
        request["to"] = options.to->toStdString();

    ProgressPrinter printer(stdoutIsTerminal());
    Json accepted;
    // The callback runs once per event; "accepted" is kept even in JSON mode, because its fields
    // go into the final document.
    const auto end = co_await callRunningCopy(commandTarget(options), request, [&](const Json& event) {
        const auto kind = textOf(event, "event");
        if (kind == QLatin1String("accepted"))
            accepted = event;
        if (options.json)
            return;
        if (kind == QLatin1String("accepted"))
            printer.accepted(event);
        else if (kind == QLatin1String("progress"))
            printer.progress(event);
    });
    // Ends any line still being rewritten, so the closing message starts on a fresh line.
    printer.close();
    // The end message's "exit" is the command's status; when it is missing or not a number,
    // numberOf gives 0.
    const int exitCode = int(numberOf(end, "exit"));
    if (options.json) {
        Json document = {{"exit", exitCode}};
        // The accepted event's fields go in first and the end message's after, so on a shared key
        // the end message wins; "event" is left out of both.
        for (const auto& [key, value] : accepted.items())
            if (key != "event")
                document[key] = value;
        for (const auto& [key, value] : end.items())
            if (key != "event")
                document[key] = value;
        printOut(QString::fromStdString(document.dump(2)) + QLatin1Char('\n'));
    }
    // The error goes to stderr even in JSON mode, so stdout holds only the JSON document.
    if (exitCode != exitDone) {
        printError(QStringLiteral("dorvo: ") + textOf(end, "error") + QLatin1Char('\n'));
    } else if (!options.json) {
        // Without waiting, the end comes once the running copy takes the files, so no totals are
        // reported.
        printOut(options.noWait ? QStringLiteral("Dorvo took the files; the transfer goes on in the background.\n")
                                : QStringLiteral("Sent %1 file(s), %2.\n")
                                      .arg(numberOf(end, "files"))
                                      .arg(formatBytes(double(numberOf(end, "bytes")))));
    }
    co_return exitCode;
}

} // namespace dorvo
