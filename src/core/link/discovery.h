#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;
class QUdpSocket;

namespace dorvo {

// What a valid presence datagram says.
struct Announcement {
    QString id;
    qint64 port = 0;
};

// {"dorvo": 1, "id": id, "port": port} as UTF-8 JSON, keys in this order.
QByteArray presencePayload(const QString& id, qint64 port);

// The announcement inside a datagram, or none when it is not a presence datagram of another
// device: not a JSON object, "dorvo" not the integer 1, "id" not a text or our own id, "port"
// not an integer port number.
std::optional<Announcement> parsePresence(const QByteArray& datagram, const QString& ownId);

// "255.255.255.255", then the ".255" broadcast of each address in order, without duplicates;
// addresses that are not four parts at "." are skipped.
QStringList announceTargets(const QStringList& ips);

// LAN presence: broadcasts this device's id and HTTPS port every 4 seconds and reports the
// datagrams of other devices.
class Discovery : public QObject {
public:
    static constexpr quint16 defaultUdpPort = 53469;
    static constexpr int intervalMs = 4000;

    using Addresses = std::function<QStringList()>;
    using OnAnnounce = std::function<void(const QString& id, const QString& address, qint64 port)>;

    Discovery(QString id, qint64 port, Addresses ips, OnAnnounce onAnnounce, quint16 udpPort = defaultUdpPort,
              quint16 targetPort = defaultUdpPort, QObject* parent = nullptr);
    ~Discovery() override;

    // Opens the socket (the UDP port, else any free port), listens, announces at once and then
    // every 4 seconds. Call once.
    void start();
    // Sends the datagram once to every target; nothing before start().
    void announce();

    // The port the socket is bound to; 0 before start().
    quint16 boundPort() const;

private:
    void _receive();

    QString _id;
    qint64 _port;
    Addresses _ips;
    OnAnnounce _onAnnounce;
    quint16 _udpPort;
    quint16 _targetPort;
    QUdpSocket* _socket = nullptr;
    QTimer* _timer = nullptr;
};

} // namespace dorvo
