#pragma once

#include "core/base/json_fields.h"
#include "core/link/identity.h"
#include "core/records/events.h"
#include "core/records/peer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dorvo {

class PeerBook;
class PeerClient;

// Pairing with phones and keeping in touch with paired ones: the pairing code and its token,
// the pair request, and the hellos that carry each side's port and name.
class Pairing : public QObject {
    Q_OBJECT

public:
    struct Links {
        // This device and its peer client, filled in by the owner when it starts.
        const std::optional<Identity>& me;
        const std::unique_ptr<PeerClient>& client;
        // The server's port and this PC's addresses at the time asked.
        std::function<int()> port;
        std::function<QStringList()> addresses;
        // Queues an event for the owner's listeners.
        std::function<void(DorvoEventPtr)> publish;
    };

    Pairing(PeerBook& book, Links links, QObject* parent = nullptr);

    // The token inside the pairing code.
    const QString& token() const { return _token; }
    // Sets a known token (tests and harnesses that pair without reading a code).
    void setToken(QString token);
    // Replaces the token, so the code shown so far stops working; notifies.
    void renewToken();
    // dorvo://pair?v=1&h=…&p=…&f=…&t=…&i=…&n=… built from the current addresses, port and token.
    QString pairingCode() const;
    // Answers POST /v1/pair: stores the phone as a peer and replaces the token. Throws
    // DorvoException 403 for a token that is not the current one.
    Json acceptPairing(const Json& body, const QString& address);

    // Greets the peer at `host` (else its stored host); true when it answered. A 401 answer
    // means the peer forgot us: it is removed here too.
    QCoro::Task<bool> hello(std::shared_ptr<Peer> peer, std::optional<QString> host = std::nullopt);
    // Takes the port and name a peer gave in a hello, in either direction.
    void peerHello(const std::shared_ptr<Peer>& peer, std::optional<qint64> port, std::optional<QString> name);
    // Starts a hello to every peer without waiting.
    void helloAll();

Q_SIGNALS:
    // The token or a peer's details changed; readers rebuild what they show.
    void changed();
    // The token changed, so the pairing code did.
    void tokenChanged();

private:
    Json helloBody() const;

    PeerBook& _book;
    Links _links;
    QString _token;
};

} // namespace dorvo
