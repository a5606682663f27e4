/*
 * Decides which phone the home screen shows and what its phone figure does, as pure functions over
 * the peer book and the active transfers. shownPhone picks the phone, phoneShowFor picks the
 * figure's mode and the transfer it draws, and the two name functions turn modes and states into
 * the screens' texts.
 */
#include "home_rules.h"

#include <algorithm>

namespace dorvo {

QString phoneModeName(PhoneMode mode)
{
    switch (mode) {
    case PhoneMode::idle:
        return QStringLiteral("idle");
    case PhoneMode::hover:
        return QStringLiteral("hover");
    case PhoneMode::sending:
        return QStringLiteral("sending");
    case PhoneMode::receiving:
        return QStringLiteral("receiving");
    case PhoneMode::landed:
        return QStringLiteral("landed");
    case PhoneMode::offline:
        return QStringLiteral("offline");
    }
    // A value outside the enum's cases gives an empty name.
    return {};
}

QString transferNote(TransferState state, const std::optional<QString>& error)
{
    switch (state) {
    case TransferState::retrying:
        // A retry with no error text, or an empty one, falls back to "reconnecting…".
        return error && !error->isEmpty() ? *error : QStringLiteral("reconnecting…");
    case TransferState::verifying:
        return QStringLiteral("checking…");
    default:
        return {};
    }
}

std::shared_ptr<Peer> shownPhone(const PeerBook::Peers& peers, const std::vector<std::shared_ptr<Peer>>& sorted,
                                 const QString& chosenId, const QString& keptId)
{
    // The chosen phone wins while it is in the book, online or not; only the kept one must also be
    // online.
    if (const auto chosen = peers.find(chosenId); chosen != peers.end())
        return chosen->second;
    if (const auto kept = peers.find(keptId); kept != peers.end() && kept->second->online())
        return kept->second;
    return sorted.empty() ? nullptr : sorted.front();
}

PhoneShow phoneShowFor(bool hovering, bool landedShowing, const Peer& target,
                       const std::vector<std::shared_ptr<Transfer>>& active)
{
    if (hovering)
        return {PhoneMode::hover, nullptr};
    if (landedShowing)
        return {PhoneMode::landed, nullptr};
    const auto isOutgoing = [](const std::shared_ptr<Transfer>& transfer) {
        return dynamic_cast<const OutgoingTransfer*>(transfer.get()) != nullptr;
    };
    // Only sends to the target count, and the newest one wins: with active = [incoming from B,
    // send to A] and target A, the figure shows sending.
    const auto sending = std::find_if(active.begin(), active.end(), [&](const std::shared_ptr<Transfer>& transfer) {
        return isOutgoing(transfer) && transfer->peerId == target.id;
    });
    if (sending != active.end())
        return {PhoneMode::sending, *sending};
    // Incoming transfers count from any phone, not only the target.
    const auto receiving = std::find_if_not(active.begin(), active.end(), isOutgoing);
    if (receiving == active.end())
        return {target.online() ? PhoneMode::idle : PhoneMode::offline, nullptr};
    return {PhoneMode::receiving, *receiving};
}

} // namespace dorvo
