/*
 * Accepts TCP connections, wraps each one in a QSslSocket and tracks it in `_handshakes` until its
 * TLS handshake ends. When encryption completes, the socket leaves the share, loses its
 * connections to this listener and its parent, and is emitted. A time-out, an error, a disconnect
 * or eviction by a newer handshake all go through `drop`. `drop` acts only once per socket, so any
 * mix of these signals is harmless.
 */
#include "core/link/tls_listener.h"

#include <QSslSocket>
#include <QTimer>

namespace dorvo {

TlsListener::TlsListener(QSslConfiguration configuration, std::chrono::milliseconds handshakeLimit, QObject* parent)
    : QTcpServer(parent), _configuration(std::move(configuration)), _handshakeLimit(handshakeLimit)
{
}

TlsListener::~TlsListener() = default;

void TlsListener::incomingConnection(qintptr descriptor)
{
    // Parented to the listener, so a socket still in its handshake is destroyed along with the
    // listener.
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Replies are written whole; waiting for more to coalesce only delays them.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSslConfiguration(_configuration);
    const auto address = socket->peerAddress().toString();
    // A refused connection was never added to `_handshakes`, so it is aborted and deleted here
    // directly instead of through `drop`.
    if (!_rate.admit(address)) {
        socket->abort();
        delete socket;
        return;
    }
    // The keys returned are the sockets that must leave to make room for this one; no value means
    // none leave. The cast holds because every key added below is a QSslSocket.
    for (auto* leaving : _handshakes.makeRoom(address).value_or(std::vector<ConnectionShare::Key>{}))
        drop(static_cast<QSslSocket*>(leaving));
    _handshakes.add(socket, address);

    auto* limit = new QTimer(socket);
    limit->setSingleShot(true);
    // The socket is the context, so this connection ends when the socket is deleted.
    connect(limit, &QTimer::timeout, socket, [this, socket] { drop(socket); });
    connect(socket, &QSslSocket::encrypted, this, [this, socket, limit] {
        limit->stop();
        limit->deleteLater();
        _handshakes.remove(socket);
        // Removes every connection whose context is this listener, so later errors on the
        // handed-over socket never reach `drop`.
        socket->disconnect(this);
        socket->setParent(nullptr);
        Q_EMIT encrypted(socket);
    });
    // Covers refused certificates, garbage, and peers that close before the handshake ends.
    connect(socket, &QSslSocket::errorOccurred, this, [this, socket] { drop(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] { drop(socket); });
    limit->start(_handshakeLimit);
    socket->startServerEncryption();
}

void TlsListener::drop(QSslSocket* socket)
{
    // False for a socket already dropped or handed on, which makes repeated signals do nothing.
    // `deleteLater` is needed because `drop` runs from the socket's own signals.
    if (!_handshakes.remove(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace dorvo
