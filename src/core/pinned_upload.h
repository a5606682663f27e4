#pragma once

#include "peer_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QIODevice;

namespace dorvo {

// Where an upload goes: a device known by its certificate's fingerprint.
struct UploadTarget {
    QString host;
    qint64 port = 0;
    QString fingerprint;
    QString pathAndQuery;
    Headers headers;
};

struct HttpReply {
    int status = 0;
    QByteArray body;
};

// PUT of exactly `length` bytes read from `body`, over a TLS connection of its own pinned to
// the target's certificate: large writes straight into the socket and Beast's response parser
// for the answer, several times cheaper per byte than QNetworkAccessManager's upload path.
// Failures to connect or to get a whole reply throw PeerNetworkError.
QCoro::Task<HttpReply> pinnedPut(UploadTarget target, QIODevice* body, qint64 length,
                                 std::function<void(AbortUpload)> onRequest, Milliseconds connectLimit);

} // namespace dorvo
