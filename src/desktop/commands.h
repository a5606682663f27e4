#pragma once

#include "desktop/command_client.h"
#include "desktop/command_line.h"

#include <QCoro/QCoroTask>

namespace dorvo {

// Runs the command of `options` (`dorvo send`, `dorvo devices`, `dorvo pairing-code`) against the
// running copy and returns the process's exit status (phone_choice.h). Makes its own application
// object and event loop.
int runCommand(int argc, char* argv[], const CommandLine& options);

// Where the command of `options` goes, and how a copy is started when none runs: with the window
// where there is a display, headless otherwise.
CommandTarget commandTarget(const CommandLine& options);

// The commands themselves, each printing what the user asked for.
QCoro::Task<int> sendCommand(CommandLine options);
QCoro::Task<int> devicesCommand(CommandLine options);
QCoro::Task<int> pairingCodeCommand(CommandLine options);

// Writes to standard output or standard error and flushes.
void printOut(const QString& text);
void printError(const QString& text);

} // namespace dorvo
