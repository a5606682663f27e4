/*
 * Keeps one running copy per user by binding a TCP port on the loopback interface: the copy that
 * binds it serves connections, and a copy that cannot bind connects to the port instead and sends
 * a show request. claim() decides the role and stores the show handler. _serve reads the first
 * chunk of each incoming connection. A chunk starting with "{" goes to an InstanceCall, together
 * with the _token and _commands that acceptCommands stored, so commands depend on acceptCommands
 * having run. Otherwise a show request is answered with the acknowledgement and passed on to the
 * handler.
 */
#include "single_instance.h"

#include <QCoro/QCoroAbstractSocket>
#include <QTcpSocket>

#include <algorithm>

namespace dorvo {
namespace {
// Both sides look for these with contains(), not equality, so extra bytes around them are
// tolerated.
const QByteArray showRequest = QByteArrayLiteral("dorvo-show");
const QByteArray acknowledgement = QByteArrayLiteral("dorvo-ok");
} // namespace

SingleInstance::SingleInstance(quint16 port, std::chrono::milliseconds pokeLimit, QObject* parent)
    : QObject(parent)
    , _port(port)
    , _pokeLimit(pokeLimit)
{
}

// For the token "abc" the request is "dorvo-show abc"; an empty token sends the bare request with
// no trailing space.
QByteArray SingleInstance::showRequestWith(const QString& activationToken)
{
    return activationToken.isEmpty() ? showRequest : showRequest + ' ' + activationToken.toUtf8();
}

QString SingleInstance::activationTokenIn(const QByteArray& request)
{
    // Trimming drops surrounding whitespace and newlines, so a bare "dorvo-show" (or one followed
    // only by spaces) never matches the prefix and yields no token.
    const auto text = QString::fromUtf8(request.trimmed());
    const auto prefix = QString::fromLatin1(showRequest) + QLatin1Char(' ');
    if (!text.startsWith(prefix))
        return {};
    const auto token = text.mid(prefix.size());
    // Only printable ASCII from 0x21 to 0x7e passes; a single space, control or non-ASCII
    // character rejects the whole token.
    const bool printable = std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
    // The limit is inclusive: a 255-character token is kept, 256 gives "".
    return printable && token.size() <= 255 ? token : QString();
}

QString SingleInstance::ownActivationToken()
{
    // A set but empty Wayland variable also falls back to the X11 one.
    const auto wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}

QCoro::Task<bool> SingleInstance::claim(ShowHandler onShow)
{
    // Stored before listening, so the connection handler can call it as soon as the first request
    // arrives.
    _onShow = std::move(onShow);
    // Any listen failure, not only a taken port, leads to the poke; claim() then returns true
    // unless the poke got an acknowledgement.
    if (_guard.listen(QHostAddress::LocalHost, _port)) {
        connect(&_guard, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several queued connections, so all of them
            // are drained.
            while (auto* connection = _guard.nextPendingConnection())
                _serve(connection);
        });
        co_return true;
    }
    // The port is taken: most likely by the first copy, which is asked to come forward.
    co_return !co_await _pokeExisting();
}

void SingleInstance::acceptCommands(QByteArray token, CommandHandler handler)
{
    _token = std::move(token);
    _commands = std::move(handler);
}

void SingleInstance::_serve(QTcpSocket* connection)
{
    connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QTcpSocket::errorOccurred, connection, &QObject::deleteLater);
    // Only the first piece that arrives counts; anything but the request is simply closed.
    connect(connection, &QTcpSocket::readyRead, this, [this, connection] {
        const auto bytes = connection->readAll();
        // Only the first chunk is inspected; after that, reading is left to InstanceCall or the
        // socket is closed.
        disconnect(connection, &QTcpSocket::readyRead, this, nullptr);
        if (bytes.trimmed().startsWith('{')) {
            // The bytes already read are handed over because readAll has removed them from the
            // socket.
            new InstanceCall(connection, _token, _commands, bytes);
            return;
        }
        const auto text = QString::fromUtf8(bytes);
        // The request may appear anywhere in the chunk, while activationTokenIn only finds a token
        // when the trimmed text starts with it.
        const bool asked = text.contains(QString::fromLatin1(showRequest));
        if (asked)
            connection->write(acknowledgement);
        connection->disconnectFromHost();
        // The acknowledgement is written and the close requested before the handler runs, so
        // handler work does not hold up the later copy's answer.
        if (asked && _onShow)
            _onShow(activationTokenIn(bytes));
    });
}

QCoro::Task<bool> SingleInstance::_pokeExisting()
{
    using Clock = std::chrono::steady_clock;
    QTcpSocket socket;
    // A refused or timed-out connection returns false, which makes claim() let this process go on.
    if (!co_await qCoro(socket).connectToHost(QHostAddress(QHostAddress::LocalHost), _port, QIODevice::ReadWrite, _pokeLimit))
        co_return false;
    socket.write(showRequestWith(ownActivationToken()));
    socket.flush();

    // Everything the other side sends until it closes; a copy that takes too long counts as silent.
    const auto deadline = Clock::now() + _pokeLimit;
    QByteArray reply;
    // One deadline covers all reads together, not each wait separately.
    while (socket.state() == QAbstractSocket::ConnectedState) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || !co_await qCoro(socket).waitForReadyRead(left)) {
            // Still connected after a failed wait means the deadline passed, and any partial reply
            // is discarded; a peer that closed keeps what it sent.
            if (socket.state() == QAbstractSocket::ConnectedState)
                reply.clear(); // timed out
            break;
        }
        reply += socket.readAll();
    }
    // Data that arrived together with the close is still in the buffer and is read here.
    if (socket.state() != QAbstractSocket::ConnectedState)
        reply += socket.readAll();
    socket.abort();
    // A peer that sends "dorvo-ok" and closes gives true, so claim() returns false and this copy
    // should exit.
    co_return QString::fromUtf8(reply).contains(QString::fromLatin1(acknowledgement));
}

} // namespace dorvo
