#pragma once

#include "core/controller/peer_book.h"
#include "core/records/peer.h"
#include "core/records/transfer.h"

#include <QString>

#include <memory>
#include <vector>

namespace dorvo {

// What the phone figure of the home screen shows.
enum class PhoneMode { idle, hover, sending, receiving, landed, offline };

QString phoneModeName(PhoneMode mode);

struct PhoneShow {
    PhoneMode mode = PhoneMode::idle;
    // The transfer whose progress the figure shows; only with sending and receiving.
    std::shared_ptr<Transfer> transfer;
};

// The phone a screen shows (the home's target, the library's phone): the chosen one while it is
// still paired; else the one the screen showed so far while it stays online, so that another
// phone coming online takes nothing over; else the first of `sorted`. Null when no phone is
// paired.
std::shared_ptr<Peer> shownPhone(const PeerBook::Peers& peers, const std::vector<std::shared_ptr<Peer>>& sorted,
                                 const QString& chosenId, const QString& keptId);

// The phone the home screen sends to when the screen showed none so far.
inline std::shared_ptr<Peer> homeTarget(const PeerBook::Peers& peers, const std::vector<std::shared_ptr<Peer>>& sorted,
                                        const QString& selectedId)
{
    return shownPhone(peers, sorted, selectedId, QString());
}

// The figure's mode, first rule that holds: files dragged over the window; a completed send
// still being celebrated; the newest active send to the target; nothing coming in (idle or
// offline by the target); else the newest active incoming transfer. `active` is newest first.
PhoneShow phoneShowFor(bool hovering, bool landedShowing, const Peer& target,
                       const std::vector<std::shared_ptr<Transfer>>& active);

// What a transfer on show says in place of its speed, the same on the phone figure and on its
// ticket: while it retries, its own words for why ("Pixel is not answering — waiting for it");
// while the landed files are checked, "checking…"; else nothing, and the speed shows.
QString transferNote(TransferState state, const std::optional<QString>& error);

} // namespace dorvo
