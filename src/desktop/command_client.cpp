/*
 * Connects to the running copy on a loopback port, starting the copy when it does not answer, then
 * exchanges nonces and proofs made from the shared token before sending the one request. After
 * that, every message goes to the event callback until one with event "end", which becomes the
 * result. All reading goes through nextMessage, which splits the stream into messages with the
 * channel's LineReader and stops on a broken connection, an unreadable line or a passed deadline.
 */
#include "command_client.h"

#include "desktop/instance_channel.h"
#include "desktop/phone_choice.h"

#include <QCoro/QCoroAbstractSocket>
#include <QCoro/QCoroIODevice>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QProcess>
#include <QTcpSocket>

#include <chrono>

namespace dorvo {
namespace {
using namespace std::chrono_literals;
// A first start makes the device's keys, which takes a few seconds on a slow machine.
constexpr auto startLimit = 90s;
// How long the running copy has to send its greeting after the connection is made.
constexpr auto answerLimit = 10s;

// Next message; none when the connection ended or `limit` (when given, else none) passed first.
QCoro::Task<std::optional<Json>> nextMessage(QTcpSocket& socket, channel::LineReader& reader,
                                             std::optional<std::chrono::milliseconds> limit)
{
    using Clock = std::chrono::steady_clock;
    // Without a limit the deadline never passes, so only the end of the connection stops the wait.
    const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
    for (;;) {
        try {
            if (auto message = reader.next())
                co_return message;
        } catch (const std::invalid_argument&) {
            co_return std::nullopt;
        }
        // Short waits: a connection that breaks is noticed by its state, not by a signal.
        while (socket.bytesAvailable() == 0) {
            if (socket.state() != QAbstractSocket::ConnectedState || Clock::now() > deadline)
                co_return std::nullopt;
            co_await qCoro(socket).waitForReadyRead(250ms);
        }
        // A chunk the reader refuses also ends the wait with no message.
        if (!reader.add(socket.readAll()))
            co_return std::nullopt;
    }
}

void startCopy(const CommandTarget& target)
{
    QProcess copy;
    copy.setProgram(target.program);
    copy.setArguments(target.startArguments);
    copy.setWorkingDirectory(QDir::homePath());
    // The started copy gets the null device for all three standard streams and is not awaited;
    // only a failure to launch is reported.
    copy.setStandardInputFile(QProcess::nullDevice());
    copy.setStandardOutputFile(QProcess::nullDevice());
    copy.setStandardErrorFile(QProcess::nullDevice());
    if (!copy.startDetached())
        throw CommandFailure(exitFailed, QStringLiteral("Could not start Dorvo: ") + copy.errorString());
}

QString portText(const CommandTarget& target)
{
    return QStringLiteral("127.0.0.1:") + QString::number(target.port);
}
} // namespace

QCoro::Task<Json> callRunningCopy(CommandTarget target, Json request, std::function<void(const Json&)> onEvent)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + startLimit;
    bool started = false;
    QTcpSocket socket;
    std::optional<QByteArray> token;
    for (;;) {
        // Each attempt starts from a fresh socket, dropping whatever an earlier attempt left half
        // open.
        socket.abort();
        const bool connected =
            co_await qCoro(socket).connectToHost(QHostAddress(QHostAddress::LocalHost), target.port, QIODevice::ReadWrite, 2s);
        // Read again on every attempt, so a token that appears while the copy starts is still
        // found.
        token = channel::readToken(target.dataDir);
        if (connected && token)
            break;
        // No answer starts the copy once, when a program is given; otherwise the call throws if
        // nothing was started or if startLimit has passed since the call began. Example: connected
        // but with no readable token and nothing started, it throws at once and names the token
        // path.
        if (!connected && !started && !target.program.isEmpty()) {
            startCopy(target);
            started = true;
        } else if (!started || Clock::now() > deadline) {
            throw CommandFailure(exitFailed, connected ? QStringLiteral("Dorvo runs, but its token is not readable here: ")
                                                           + channel::tokenPath(target.dataDir)
                                                     : QStringLiteral("Dorvo is not running and could not be reached at ")
                                                           + portText(target));
        }
        co_await QCoro::sleepFor(250ms);
    }

    channel::LineReader reader;
    const auto callerNonce = channel::newNonce();
    socket.write(channel::frame({{"nonce", callerNonce.toStdString()}}));
    // The greeting must carry the copy's own nonce and a proof built from the token, the role
    // "running" and both nonces; anything else ends the call before the request is written.
    const auto greeting = co_await nextMessage(socket, reader, answerLimit);
    const auto runningNonce = greeting ? textIfPresent(*greeting, "nonce") : std::nullopt;
    const auto shown = greeting ? textIfPresent(*greeting, "proof") : std::nullopt;
    if (!runningNonce || !shown
        || !channel::sameProof(*shown, channel::proof(*token, "running", callerNonce, *runningNonce)))
        throw CommandFailure(exitFailed, QStringLiteral("The program at ") + portText(target)
                                             + QStringLiteral(" did not prove it is your Dorvo; nothing was sent."));
    // The request then carries the caller's proof, built the same way with the role "caller".
    request["proof"] = channel::proof(*token, "caller", callerNonce, *runningNonce).toStdString();
    socket.write(channel::frame(request));

    for (;;) {
        // No limit here: a send that waits for the phone lasts as long as the transfer.
        auto message = co_await nextMessage(socket, reader, std::nullopt);
        if (!message)
            throw CommandFailure(exitFailed, QStringLiteral("Dorvo ended the conversation before the command finished."));
        if (textIfPresent(*message, "event") == QStringLiteral("end")) {
            Json end = std::move(*message);
            co_return end;
        }
        if (onEvent)
            onEvent(*message);
    }
}

} // namespace dorvo
