#pragma once

#include "core/link/connection_share.h"
#include "core/link/handshake_rate.h"

#include <QSslConfiguration>
#include <QTcpServer>

#include <chrono>

class QSslSocket;

namespace dorvo {

// Accepts TCP connections and runs each one's TLS handshake under a time limit; only sockets
// whose handshake completed are handed on.
//
// Why not QSslServer: in Qt 6.4 it counts connections still in their handshake against
// maxPendingConnections, and one that fails (closed by a port scan, garbage, a time-out) never
// leaves that count; after about thirty such connections it stops accepting for good. Here a
// handshake occupies nothing but its own socket: failed and stalled ones are dropped, each runs
// under its own time limit, and past `handshakes.limits` (in all, or from one address) the
// oldest gives way to the newest, so that a crowd from one address cannot crowd out a phone.
// Each address may also start only so many handshakes a second (`handshakeRate`); a connection
// beyond that is closed before its handshake begins.
class TlsListener : public QTcpServer {
    Q_OBJECT

public:
    explicit TlsListener(QSslConfiguration configuration, std::chrono::milliseconds handshakeLimit,
                         QObject* parent = nullptr);
    ~TlsListener() override;

    int handshakesUnderWay() const { return _handshakes.size(); }
    ConnectionShare::Limits& handshakeLimits() { return _handshakes.limits; }
    HandshakeRate::Limits& handshakeRate() { return _rate.limits; }

Q_SIGNALS:
    // An encrypted connection, handed over unparented; the receiver owns it from then on.
    void encrypted(QSslSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void drop(QSslSocket* socket);

    QSslConfiguration _configuration;
    std::chrono::milliseconds _handshakeLimit;
    ConnectionShare _handshakes{{256, 256, 32}}; // sockets are children of this listener
    HandshakeRate _rate;
};

} // namespace dorvo
