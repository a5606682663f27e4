/*
 * Runs the running copy's side of one command-channel connection. The constructor wires the
 * socket's signals and a ten-second handshake timer. _read cuts incoming bytes into messages, and
 * _onMessage moves through the stages hello, proof and running: it answers the caller's nonce with
 * its own proof, then checks the caller's proof before handing over the request. finish sends the
 * end event at most once and closes the socket, and the call deletes itself once the socket is
 * disconnected or destroyed.
 */
#include "instance_call.h"

#include "core/base/log.h"

namespace dorvo {

InstanceCall::InstanceCall(QTcpSocket* connection, QByteArray token, CommandHandler handler, QByteArray received)
    : _connection(connection)
    , _token(std::move(token))
    , _handler(std::move(handler))
{
    // With the socket as its child, the call destroys the socket when the call itself goes.
    connection->setParent(this);
    connect(connection, &QTcpSocket::readyRead, this, &InstanceCall::_read);
    connect(connection, &QTcpSocket::disconnected, this, [this] {
        // callerLeft fires only while a command runs and has not finished; a disconnect during the
        // handshake or after finish stays silent.
        if (!_finished && _stage == Stage::running)
            Q_EMIT callerLeft();
        _finished = true;
        deleteLater();
    });
    // A connection that failed is destroyed by the guard without a disconnect.
    connect(connection, &QObject::destroyed, this, [this] {
        _finished = true;
        deleteLater();
    });
    // A caller gets a few seconds to prove itself; the command then runs as long as it needs.
    _handshakeLimit.setSingleShot(true);
    connect(&_handshakeLimit, &QTimer::timeout, this, [this] { _refuse(QStringLiteral("The caller was too slow.")); });
    _handshakeLimit.start(std::chrono::seconds(10));
    // The bytes read before the handover may already exceed maxLine, and then the call is refused
    // at once.
    if (!_reader.add(received)) {
        _refuse(QStringLiteral("The message is too long."));
        return;
    }
    // Queued so the messages already in `received` are parsed after construction; readyRead would
    // not fire again for bytes that were already read.
    QMetaObject::invokeMethod(this, &InstanceCall::_read, Qt::QueuedConnection);
}

void InstanceCall::_read()
{
    if (!_connection || _finished)
        return;
    if (!_reader.add(_connection->readAll())) {
        _refuse(QStringLiteral("The message is too long."));
        return;
    }
    try {
        // Stops once the command runs; any later lines stay in the reader unparsed.
        while (!_finished && _stage != Stage::running) {
            auto message = _reader.next();
            if (!message)
                break;
            _onMessage(std::move(*message));
        }
    } catch (const std::invalid_argument&) {
        _refuse(QStringLiteral("The message is not understood."));
    }
}

void InstanceCall::_onMessage(Json message)
{
    if (_stage == Stage::hello) {
        const auto nonce = textIfPresent(message, "nonce");
        // The nonce must hold 1 to 256 characters; a missing, empty or longer nonce is refused.
        if (!nonce || nonce->isEmpty() || nonce->size() > 256) {
            _refuse(QStringLiteral("The message is not understood."));
            return;
        }
        _callerNonce = *nonce;
        _runningNonce = channel::newNonce();
        _stage = Stage::proof;
        send({{"nonce", _runningNonce.toStdString()},
              {"proof", channel::proof(_token, "running", _callerNonce, _runningNonce).toStdString()}});
        return;
    }
    const auto offered = textIfPresent(message, "proof").value_or(QString());
    // An empty token refuses every caller, whatever proof it offers.
    if (_token.isEmpty()
        || !channel::sameProof(offered, channel::proof(_token, "caller", _callerNonce, _runningNonce))) {
        logLine(QStringLiteral("Dorvo: refused a command from a caller without this user's token"));
        _refuse(QStringLiteral("The caller could not prove it is this user."));
        return;
    }
    // Only a proved caller stops the timer; from here on the command has no time limit.
    _handshakeLimit.stop();
    _stage = Stage::running;
    // The proof is dropped, so the request holds only the command and its arguments.
    message.erase("proof");
    _request = std::move(message);
    if (_handler)
        _handler(this);
    else
        finish(1, {{"error", "This copy of Dorvo takes no commands."}});
}

void InstanceCall::_refuse(const QString& reason)
{
    finish(1, {{"error", reason.toStdString()}});
}

void InstanceCall::send(const Json& event)
{
    if (_connection && !_finished && _connection->state() == QAbstractSocket::ConnectedState)
        _connection->write(channel::frame(event));
}

void InstanceCall::finish(int exitCode, Json fields)
{
    // A second call, from the handler or from a refusal, does nothing, so only one end event is
    // ever sent.
    if (_finished)
        return;
    Json end = {{"event", "end"}, {"exit", exitCode}};
    for (auto& [key, value] : fields.items())
        end[key] = value;
    send(end);
    _finished = true;
    _handshakeLimit.stop();
    // If the socket closed at once, the call is deleted now; otherwise the disconnected handler
    // deletes it once the close completes.
    if (_connection) {
        _connection->disconnectFromHost();
        if (_connection->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    } else {
        deleteLater();
    }
}

} // namespace dorvo
