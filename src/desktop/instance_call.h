#pragma once

#include "core/base/json_fields.h"
#include "desktop/instance_channel.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace dorvo {

class InstanceCall;
using CommandHandler = std::function<void(InstanceCall*)>;

// One connection on the command channel, seen from the running copy (see instance_channel.h): it
// checks the caller's proof, then hands the command to the handler. It owns its socket and
// deletes itself once the connection is gone. Lives on the event loop.
class InstanceCall : public QObject {
    Q_OBJECT

public:
    // Takes over `connection`, whose first bytes are already in `received`.
    InstanceCall(QTcpSocket* connection, QByteArray token, CommandHandler handler, QByteArray received);

    // The caller's message: "command" and its arguments.
    const Json& request() const { return _request; }
    // An event for the caller; nothing once the caller left.
    void send(const Json& event);
    // The last event, {"event": "end", "exit": exitCode} with `fields` added; then the connection closes.
    void finish(int exitCode, Json fields = Json::object());
    bool finished() const { return _finished; }

Q_SIGNALS:
    // The caller closed the connection (or it broke) before the end.
    void callerLeft();

private:
    void _read();
    void _onMessage(Json message);
    void _refuse(const QString& reason);

    enum class Stage { hello, proof, running };
    QPointer<QTcpSocket> _connection;
    QByteArray _token;
    CommandHandler _handler;
    channel::LineReader _reader;
    Stage _stage = Stage::hello;
    QString _callerNonce;
    QString _runningNonce;
    Json _request;
    bool _finished = false;
    QTimer _handshakeLimit;
};

} // namespace dorvo
