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

    // A command for the running copy: "send", "devices" or "pairing-code"; empty: run the program.
    // Paths alone (as a file manager's "Open with" gives them) mean "send".
    QString command;
    QStringList paths;             // send: the files and folders, as given
    std::optional<QString> to;     // send: the phone's name or id
    bool noWait = false;           // send: return once the running copy took the files
    bool json = false;             // one JSON document on standard output
    bool qr = false;               // pairing-code: also as a terminal QR code
};

// The options, or the process's exit code when there is nothing to run: 0 after --help or
// --version, 2 after an unusable option or command (the error and the help are printed).
struct ParsedCommandLine {
    std::optional<CommandLine> options;
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(const QStringList& arguments);

// The process's command-line arguments, program name first.
QStringList argumentsOf(int argc, char* argv[]);

} // namespace dorvo
