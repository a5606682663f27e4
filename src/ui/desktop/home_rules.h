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

// The phone the home screen sends to: the selected one while it is still paired, else the first
// of `sorted`; null when no phone is paired.
std::shared_ptr<Peer> homeTarget(const PeerBook::Peers& peers, const std::vector<std::shared_ptr<Peer>>& sorted,
                                 const QString& selectedId);

// The figure's mode, first rule that holds: files dragged over the window; a completed send
// still being celebrated; the newest active send to the target; nothing coming in (idle or
// offline by the target); else the newest active incoming transfer. `active` is newest first.
PhoneShow phoneShowFor(bool hovering, bool landedShowing, const Peer& target,
                       const std::vector<std::shared_ptr<Transfer>>& active);

} // namespace dorvo
