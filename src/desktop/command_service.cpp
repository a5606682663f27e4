/*
 * Answers the commands that other invocations send to the running copy through the single-instance
 * guard. Each call runs in its own detached coroutine: "show" needs no controller, "devices" and
 * "pairing-code" wait until the controller is ready, and "send" checks the paths, greets phones to
 * learn which answer, starts the transfer and, unless told not to wait, streams progress until the
 * transfer ends. The call is held in a QPointer and checked after each wait, because it can be
 * destroyed while a coroutine is suspended.
 */
#include "command_service.h"

#include "core/base/detached.h"
#include "core/base/iso_time.h"
#include "core/base/log.h"
#include "core/controller/dorvo.h"
#include "core/transfers/send_sources.h"
#include "desktop/instance_channel.h"
#include "desktop/phone_choice.h"
#include "desktop/single_instance.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QPointer>

#include <set>

namespace dorvo {
namespace {
std::string text(const QString& value)
{
    return value.toStdString();
}

// A missing last-seen time or host becomes JSON null rather than being left out, so every
// description has the same keys.
Json describe(const Peer& peer)
{
    const bool online = peer.online();
    return {{"name", text(peer.name)},
            {"id", text(peer.id)},
            {"platform", text(peer.platform)},
            {"online", online},
            {"lastSeen", peer.lastSeen ? Json(text(toIsoLocal(*peer.lastSeen))) : Json()},
            {"address", peer.host ? Json(text(*peer.host + QLatin1Char(':') + QString::number(peer.port))) : Json()}};
}

// Waits until the controller has started; false when its start failed.
QCoro::Task<bool> untilReady(Dorvo& controller)
{
    // Returns at once when ready or error is already set; otherwise checks both again after each
    // changed signal.
    while (!controller.ready && !controller.error)
        co_await qCoro(&controller, &Dorvo::changed);
    co_return controller.ready;
}

Json progressOf(const Transfer& transfer)
{
    return {{"event", "progress"},
            {"state", text(stateName(transfer.state))},
            {"bytes", transfer.doneBytes()},
            {"total", transfer.totalBytes()},
            {"filesDone", transfer.filesDone()},
            {"files", transfer.fileCount()},
            {"file", text(transfer.shownFile())},
            {"speed", transfer.speed},
            {"error", transfer.error ? Json(text(*transfer.error)) : Json()}};
}

// Streams the transfer's progress to the caller until it ends, then ends the call with its outcome.
void follow(QPointer<InstanceCall> call, Dorvo& controller, std::shared_ptr<OutgoingTransfer> transfer)
{
    // Shared by every run of report: the last progress message sent, so an unchanged snapshot is
    // not sent twice.
    auto last = std::make_shared<Json>();
    // Runs on every controller change. Once the transfer is no longer active it ends the call:
    // exitDone only for the done state, otherwise exitFailed with the transfer's error, or a text
    // chosen by the state when there is none.
    auto report = [call, transfer, last] {
        if (!call || call->finished())
            return;
        auto progress = progressOf(*transfer);
        if (progress != *last)
            call->send(progress);
        *last = std::move(progress);
        if (transfer->active())
            return;
        if (transfer->state == TransferState::done)
            call->finish(exitDone, {{"transferId", text(transfer->transferId)}, {"files", transfer->fileCount()},
                                    {"bytes", transfer->totalBytes()}});
        else
            call->finish(exitFailed, {{"transferId", text(transfer->transferId)},
                                      {"error", text(transfer->error.value_or(
                                                    transfer->state == TransferState::cancelled
                                                        ? QStringLiteral("The transfer was cancelled.")
                                                        : QStringLiteral("The transfer failed.")))}});
    };
    // The call is the context object, so the connection goes away when the call is destroyed.
    QObject::connect(&controller, &Dorvo::changed, call, report);
    // This first run covers a transfer that ended before any change signal arrives.
    report();
}

QCoro::Task<> send(QPointer<InstanceCall> call, Dorvo& controller)
{
    const auto request = call->request();
    QStringList paths;
    // Non-text entries are skipped; a missing or non-array "paths" gives no paths, which is
    // answered as a usage error.
    if (request.contains("paths") && request["paths"].is_array())
        for (const auto& path : request["paths"])
            if (path.is_string())
                paths << QString::fromStdString(path.get<std::string>());
    if (paths.isEmpty()) {
        call->finish(exitUsage, {{"error", "Name the files or folders to send."}});
        co_return;
    }
    for (const auto& path : paths) {
        // Relative paths would be read from this copy's folder, not the caller's.
        if (QFileInfo(path).isRelative() || !QFileInfo::exists(path)) {
            call->finish(exitUsage, {{"error", text(QStringLiteral("No such file or folder: ") + path)}});
            co_return;
        }
    }
    const auto wanted = textIfPresent(request, "to");
    // Waiting is the default; only an explicit false in "wait" turns it off.
    const bool wait = !request.contains("wait") || request["wait"] != false;

    // When the call went away during the wait, nothing is answered.
    if (!co_await untilReady(controller) || !call) {
        if (call)
            call->finish(exitFailed, {{"error", text(controller.error.value_or(QString()))}});
        co_return;
    }
    // Who answers now, rather than who did in the last seconds: the named phone, else every one.
    const auto peers = controller.sortedPeers();
    std::set<QString> answering;
    std::vector<std::pair<std::shared_ptr<Peer>, QCoro::Task<bool>>> greetings;
    // This first choice only finds a named phone; it uses the peers' recent online state.
    auto choice = choosePhone(peers, wanted, [](const Peer& peer) { return peer.online(); });
    // With a name, only the chosen phone is greeted, or none when no phone matched; without a
    // name, every peer is greeted.
    for (const auto& peer : wanted ? std::vector{choice.peer} : peers)
        if (peer)
            greetings.emplace_back(peer, controller.hello(peer));
    for (auto& [peer, greeting] : greetings)
        if (co_await std::move(greeting))
            answering.insert(peer->id);
    if (!call)
        co_return;
    if (!wanted)
        choice = choosePhone(peers, wanted, [&answering](const Peer& peer) { return answering.count(peer.id) > 0; });
    if (!choice.peer) {
        call->finish(choice.exitCode, {{"error", text(choice.error)}});
        co_return;
    }
    const auto peer = choice.peer;
    // A named phone that did not answer is refused with exitNoPhone, the time it was last seen and
    // its description.
    if (!answering.count(peer->id)) {
        call->finish(exitNoPhone, {{"error", text(peer->name + QStringLiteral(" is offline (") + lastSeenText(*peer) + QStringLiteral(")."))},
                                   {"phone", describe(*peer)}});
        co_return;
    }
    // Folders are walked here on the event loop, only after a phone has been settled on.
    auto sources = sourcesFromPaths(paths);
    if (sources.empty()) {
        call->finish(exitUsage, {{"error", "There is no file to send in the folders given."}});
        co_return;
    }
    std::shared_ptr<OutgoingTransfer> transfer;
    try {
        // Anything send throws ends the call with exitFailed and the exception's text.
        transfer = controller.send(peer, std::move(sources));
    } catch (const std::exception& error) {
        call->finish(exitFailed, {{"error", error.what()}});
        co_return;
    }
    logLine(QStringLiteral("Dorvo: sending %1 file(s) to %2 for a command").arg(transfer->fileCount()).arg(peer->name));
    call->send({{"event", "accepted"},
                {"transferId", text(transfer->transferId)},
                {"phone", describe(*peer)},
                {"files", transfer->fileCount()},
                {"total", transfer->totalBytes()}});
    // Without waiting, the call ends right after the "accepted" event.
    if (!wait) {
        call->finish(exitDone, {{"transferId", text(transfer->transferId)}});
        co_return;
    }
    follow(call, controller, transfer);
}

// "show" is answered before controllerOf is called, so it never reaches the controller; every
// other command needs it.
QCoro::Task<> answer(QPointer<InstanceCall> call, std::function<Dorvo&()> controllerOf, std::function<void()> show)
{
    const auto command = textIfPresent(call->request(), "command").value_or(QString());
    if (command == QLatin1String("show")) {
        if (show)
            show();
        call->finish(exitDone);
        co_return;
    }
    auto& controller = controllerOf();
    if (command == QLatin1String("send")) {
        co_await send(call, controller);
        co_return;
    }
    if (command != QLatin1String("devices") && command != QLatin1String("pairing-code")) {
        call->finish(exitUsage, {{"error", text(QStringLiteral("Unknown command: ") + command)}});
        co_return;
    }
    const bool ready = co_await untilReady(controller);
    if (!call)
        co_return;
    if (!ready) {
        call->finish(exitFailed, {{"error", text(controller.error.value_or(QString()))}});
    } else if (command == QLatin1String("devices")) {
        Json devices = Json::array();
        for (const auto& peer : controller.sortedPeers())
            devices.push_back(describe(*peer));
        call->finish(exitDone, {{"devices", devices}});
    } else {
        call->finish(exitDone, {{"code", text(controller.pairingCode())}});
    }
}
} // namespace

void serveCommands(SingleInstance& guard, const QString& dataDir, std::function<Dorvo&()> controller,
                   std::function<void()> show)
{
    // The token is issued once, when serving starts; each incoming call then runs in its own
    // detached coroutine, so several calls can be under way at once.
    guard.acceptCommands(channel::issueToken(dataDir), [controller, show](InstanceCall* call) {
        startDetached(answer(call, controller, show));
    });
}

} // namespace dorvo
