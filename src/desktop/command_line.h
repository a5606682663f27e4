#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace dorvo {

struct CommandLine {
    bool autostart = false; // started by the system at sign-in
    bool headless = false;  // no window: log, serve and receive only
    QString dataDir;        // empty: the per-user application-support folder
    quint16 instancePort = 53468; // the single-instance guard's loopback port
};

// The options, or the process's exit code when there is nothing to run: 0 after --help or
// --version, 2 after an unusable option (the error and the help are printed).
struct ParsedCommandLine {
    std::optional<CommandLine> options;
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The process's command-line arguments, program name first.
QStringList argumentsOf(int argc, char* argv[]);

} // namespace dorvo
