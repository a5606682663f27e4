#pragma once

#include "core/base/json_fields.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <stdexcept>

namespace dorvo {

// Which running copy a command talks to, and how to start one when none runs.
struct CommandTarget {
    QString dataDir; // empty: the per-user one
    quint16 port = 53468;
    QString program; // the program to start; empty: none is started
    QStringList startArguments;
};

// A command that could not reach a running copy, with the exit status and words for the user.
class CommandFailure : public std::runtime_error {
public:
    CommandFailure(int status, const QString& words)
        : std::runtime_error(words.toStdString()), exitCode(status), message(words)
    {
    }
    int exitCode;
    QString message;
};

// Runs `request` (a message with "command" and its arguments) in the running copy over the
// command channel (instance_channel.h), starting the copy first when none answers. Each event
// before the end goes to `onEvent`; the result is the end message ({"event": "end", "exit": …}).
// Throws CommandFailure when no copy can be reached, a copy does not prove it is this user's, or
// the connection breaks before the end. Runs on the event loop.
QCoro::Task<Json> callRunningCopy(CommandTarget target, Json request, std::function<void(const Json&)> onEvent);

} // namespace dorvo
