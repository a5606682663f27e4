#pragma once

#include <QString>

#include <functional>

namespace dorvo {

class Dorvo;
class SingleInstance;

// The running copy's side of the commands: "show" raises the window; "devices" lists the paired
// phones; "pairing-code" gives the current code; "send" sends paths to a phone as a drop on the
// window does, streaming "progress" events until the transfer ends. Issues the channel's token
// into the data folder and lets `guard` take commands. `controller` is asked for the controller
// only when a command comes. Throws std::runtime_error when the token cannot be written.
void serveCommands(SingleInstance& guard, const QString& dataDir, std::function<Dorvo&()> controller,
                   std::function<void()> show);

} // namespace dorvo
