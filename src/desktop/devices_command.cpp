// `dorvo devices` and `dorvo pairing-code`: what the running copy knows of its phones.

#include "commands.h"

#include "core/base/format.h"
#include "core/base/iso_time.h"
#include "desktop/phone_choice.h"
#include "desktop/terminal_qr.h"

#include <algorithm>

namespace dorvo {
namespace {
// A field the device lacks prints as "-", so every column keeps a value.
QString field(const Json& object, const char* key)
{
    return textIfPresent(object, key).value_or(QStringLiteral("-"));
}

QString statusOf(const Json& device)
{
    // "online": true wins; otherwise a lastSeen that is absent or fails to parse gives "not seen
    // since Dorvo started".
    if (device.value("online", false))
        return QStringLiteral("online");
    const auto seen = textIfPresent(device, "lastSeen");
    const auto at = seen ? parseIso(*seen) : std::nullopt;
    return at ? QStringLiteral("last seen ") + formatAgo(*at) : QStringLiteral("not seen since Dorvo started");
}

// The devices as aligned columns under a heading.
QString table(const Json& devices)
{
    std::vector<QStringList> rows{{QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("STATUS"),
                                   QStringLiteral("ADDRESS")}};
    for (const auto& device : devices)
        rows.push_back({field(device, "name"), field(device, "id"), statusOf(device), field(device, "address")});
    // Each width is the widest cell in its column, heading included. Every column but the last is
    // padded to that width plus two spaces; the last is not padded, so lines carry no trailing
    // spaces. A NAME column holding only "NAME" and "Desk" is 4 wide, so it prints as "NAME  ".
    std::vector<qsizetype> widths(4, 0);
    for (const auto& row : rows)
        for (size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[qsizetype(column)].size());
    QString text;
    for (const auto& row : rows) {
        QString line;
        for (size_t column = 0; column < widths.size(); ++column)
            line += column + 1 < widths.size() ? row[qsizetype(column)].leftJustified(widths[column] + 2)
                                               : row[qsizetype(column)];
        text += line + QLatin1Char('\n');
    }
    return text;
}

int reportFailure(const Json& end, bool json)
{
    // A missing "exit" counts as exitFailed. With --json the error object goes to standard output,
    // and the message still goes to standard error.
    const int exitCode = end.value("exit", int(exitFailed));
    if (json)
        printOut(QString::fromStdString(Json{{"exit", exitCode}, {"error", end.value("error", std::string())}}.dump(2)) + QLatin1Char('\n'));
    printError(QStringLiteral("dorvo: ") + QString::fromStdString(end.value("error", std::string())) + QLatin1Char('\n'));
    return exitCode;
}
} // namespace

QCoro::Task<int> devicesCommand(CommandLine options)
{
    // Built outside the awaited call: GCC 12 miscompiles brace-built JSON inside co_await.
    const Json request = {{"command", "devices"}};
    const auto end = co_await callRunningCopy(commandTarget(options), request, {});
    // A reply whose exit is missing or anything other than exitDone is reported as a failure.
    if (end.value("exit", int(exitFailed)) != exitDone)
        co_return reportFailure(end, options.json);
    // A missing "devices" is treated as an empty list, which prints the pairing hint.
    const auto devices = end.contains("devices") ? end["devices"] : Json::array();
    if (options.json)
        printOut(QString::fromStdString(Json{{"devices", devices}}.dump(2)) + QLatin1Char('\n'));
    else if (devices.empty())
        printOut(QStringLiteral("No phone is paired. Show the pairing code with: dorvo pairing-code --qr\n"));
    else
        printOut(table(devices));
    co_return exitDone;
}

QCoro::Task<int> pairingCodeCommand(CommandLine options)
{
    const Json request = {{"command", "pairing-code"}};
    const auto end = co_await callRunningCopy(commandTarget(options), request, {});
    if (end.value("exit", int(exitFailed)) != exitDone)
        co_return reportFailure(end, options.json);
    // A missing code gives an empty string.
    const auto code = QString::fromStdString(end.value("code", std::string()));
    if (options.json) {
        printOut(QString::fromStdString(Json{{"code", code.toStdString()}}.dump(2)) + QLatin1Char('\n'));
        co_return exitDone;
    }
    printOut(QStringLiteral("Pairing code: ") + code + QLatin1Char('\n'));
    // The QR code is printed only in text mode, after the code line.
    if (options.qr)
        printOut(terminalQr(code));
    co_return exitDone;
}

} // namespace dorvo
