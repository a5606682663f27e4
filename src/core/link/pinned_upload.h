#pragma once

#include "core/link/peer_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QIODevice;
class QObject;
class QSslSocket;

namespace dorvo {

// Where an upload goes: a device known by its certificate's fingerprint.
struct UploadTarget {
    QString host;
    qint64 port = 0;
    QString fingerprint;
    QString pathAndQuery;
    Headers headers;
    QByteArray method = "PUT";
    QByteArray contentType = "application/octet-stream";
};

struct UploadLimits {
    // Opening a new connection: TCP and TLS handshake.
    Milliseconds connect;
    // Once open: the longest time without a byte moving either way.
    Milliseconds stall;
};

struct PutReply {
    int status = 0;
    QByteArray body;
};

// Upload connections between two uploads, kept for the next one to the same device as long as
// the device keeps them open, at most `idleLimit`.
class UploadSockets {
public:
    explicit UploadSockets(Milliseconds idleLimit) : _idleLimit(idleLimit) {}
    ~UploadSockets();
    UploadSockets(const UploadSockets&) = delete;
    UploadSockets& operator=(const UploadSockets&) = delete;

    std::unique_ptr<QSslSocket> take(const QString& key);
    void keep(const QString& key, std::unique_ptr<QSslSocket> socket);

private:
    Milliseconds _idleLimit;
    struct Idle {
        std::unique_ptr<QSslSocket> socket;
        QObject* watch; // owned by the socket
    };
    std::multimap<QString, Idle> _idle;
};

// A request (PUT unless the target says otherwise) of exactly `length` bytes read from `body`,
// over a TLS connection of its own pinned to the target's certificate: large writes straight
// into the socket and Beast's response parser for the answer, several times cheaper per byte
// than QNetworkAccessManager's upload path. The connection is taken from `sockets` when one is
// kept there and given back when it stays usable. Failures to connect or to get a whole reply,
// and a connection on which nothing moved for the stall limit, throw PeerNetworkError of the
// network kind (tls for a certificate that is not the pinned one); a reply body over 1 MiB
// throws ReplyTooLarge.
QCoro::Task<PutReply> pinnedPut(UploadTarget target, QIODevice* body, qint64 length,
                                 std::function<void(AbortUpload)> onRequest, UploadLimits limits,
                                 UploadSockets* sockets);

} // namespace dorvo
