#pragma once

#include "core/base/json_fields.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace dorvo {

// The command channel between a running copy and a later start of the program (`dorvo send`,
// `dorvo devices`, …), over the single-instance guard's loopback socket. Every message is one
// JSON object on a line of its own. Only a caller that can read the owner-only token file in the
// data folder can use it; the token itself never crosses the socket:
//
//   caller  → {"nonce": Nc}
//   running → {"nonce": Ns, "proof": HMAC(token, "running" Nc Ns)}
//   caller  → {"proof": HMAC(token, "caller" Nc Ns), "command": …, its arguments}
//   running → {"event": …}* then {"event": "end", "exit": status, …}, and closes.
//
// A caller that proves nothing gets {"event": "end", "exit": 1, "error": …} and nothing runs. The
// caller checks the running copy's proof too, so a program of another user that took the port
// learns neither the token nor the command.
namespace channel {

// Lines longer than this end the conversation (a request names every path given to send).
constexpr qsizetype maxLine = 8 * 1024 * 1024;

// The data folder the program uses: `dataDir`, else the per-user application-support folder.
QString dataFolder(const QString& dataDir);
QString tokenPath(const QString& dataDir);

// For the copy holding the guard: writes a fresh token, readable by its owner only, and returns
// it. Throws std::runtime_error when the file cannot be written.
QByteArray issueToken(const QString& dataDir);
// For a caller: the token of the running copy; none when there is no readable one.
std::optional<QByteArray> readToken(const QString& dataDir);

QString newNonce();
// The proof of the named side (`"running"` or `"caller"`) for this pair of nonces.
QString proof(const QByteArray& token, const char* side, const QString& callerNonce, const QString& runningNonce);
// Compares in time that depends on the lengths only.
bool sameProof(const QString& a, const QString& b);

// One message as it goes on the wire.
QByteArray frame(const Json& message);

// Cuts the bytes read from a connection into messages.
class LineReader {
public:
    // Adds what was read. False when a line grew past maxLine: the connection is to be closed.
    bool add(const QByteArray& bytes);
    // The next complete message; none when no complete line waits. Throws std::invalid_argument
    // for a line that is not a JSON object.
    std::optional<Json> next();
    // Bytes received that do not yet make a line.
    const QByteArray& pending() const { return _buffer; }

private:
    QByteArray _buffer;
};

} // namespace channel
} // namespace dorvo
