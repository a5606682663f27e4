#pragma once

#include "core/records/peer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

// Exit statuses of the program's commands.
enum CommandExit { exitDone = 0, exitFailed = 1, exitUsage = 2, exitNoPhone = 3 };

// The phone a command sends to, or why there is none: `exitCode` is exitUsage for a name that
// matches no paired phone (or several), or for several online phones when none was named, and
// exitNoPhone when nothing is paired or, none being named, none is online. The error lists the
// choices.
struct PhoneChoice {
    std::shared_ptr<Peer> peer;
    int exitCode = exitDone;
    QString error;
};

// `wanted` is a phone's name (any case) or its id; none means the only online phone, the one
// the window would send to. `peers` in display order; `online` tells which answer now.
PhoneChoice choosePhone(const std::vector<std::shared_ptr<Peer>>& peers, const std::optional<QString>& wanted,
                        const std::function<bool(const Peer&)>& online);

// "last seen 5m ago", or "not seen since Dorvo started".
QString lastSeenText(const Peer& peer);

} // namespace dorvo
