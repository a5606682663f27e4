#pragma once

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
// handshake occupies nothing but its own socket: failed and stalled ones are dropped, and past
// `maxHandshakes` the oldest gives way to the newest.
class TlsListener : public QTcpServer {
    Q_OBJECT

public:
    static constexpr int defaultMaxHandshakes = 256;

    explicit TlsListener(QSslConfiguration configuration, std::chrono::milliseconds handshakeLimit,
                         QObject* parent = nullptr);
    ~TlsListener() override;

    int maxHandshakes = defaultMaxHandshakes;
    int handshakesUnderWay() const { return int(_handshaking.size()); }

Q_SIGNALS:
    // An encrypted connection, handed over unparented; the receiver owns it from then on.
    void encrypted(QSslSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void drop(QSslSocket* socket);

    QSslConfiguration _configuration;
    std::chrono::milliseconds _handshakeLimit;
    QList<QSslSocket*> _handshaking; // oldest first, children of this listener
};

} // namespace dorvo
