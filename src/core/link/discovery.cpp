/*
 * Builds and parses the JSON presence datagram, derives broadcast targets from local IPv4
 * addresses, and runs a UDP socket that sends the datagram on a timer and reports each valid
 * datagram from another device through the callback. Addresses are asked for again at every
 * announce, so network changes show up without a restart.
 */
#include "core/link/discovery.h"

#include "core/base/json_parse.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace dorvo {

QByteArray presencePayload(const QString& id, qint64 port)
{
    return QByteArray::fromStdString(Json{{"dorvo", 1}, {"id", jsonText(id)}, {"port", port}}.dump());
}

std::optional<Announcement> parsePresence(const QByteArray& datagram, const QString& ownId)
{
    // Anything that fails to parse becomes a null Json, which the object test below rejects.
    const auto json = tryParseBoundedJson(datagram).value_or(Json());
    if (!json.is_object())
        return std::nullopt;
    const auto dorvo = json.find("dorvo");
    if (dorvo == json.end() || !dorvo->is_number_integer() || *dorvo != 1)
        return std::nullopt;
    const auto id = json.find("id");
    if (id == json.end() || !id->is_string())
        return std::nullopt;
    const auto text = QString::fromStdString(id->get<std::string>());
    if (text == ownId)
        return std::nullopt;
    const auto port = json.find("port");
    if (port == json.end() || !port->is_number_integer())
        return std::nullopt;
    // A number outside the port range cannot reach anyone: as foreign as a port given as text.
    const auto value = port->is_number_unsigned() ? qint64(std::min<quint64>(port->get<quint64>(), 65536))
                                                  : port->get<qint64>();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return Announcement{text, value};
}

QStringList announceTargets(const QStringList& ips)
{
    QStringList targets{QStringLiteral("255.255.255.255")};
    for (const auto& ip : ips) {
        auto parts = ip.split(u'.');
        if (parts.size() != 4)
            continue;
        parts.last() = QStringLiteral("255");
        const auto target = parts.join(u'.');
        if (!targets.contains(target))
            targets << target;
    }
    return targets;
}

Discovery::Discovery(QString id, qint64 port, Addresses ips, OnAnnounce onAnnounce, quint16 udpPort,
                     quint16 targetPort, QObject* parent)
    : QObject(parent),
      _id(std::move(id)),
      _port(port),
      _ips(std::move(ips)),
      _onAnnounce(std::move(onAnnounce)),
      _udpPort(udpPort),
      _targetPort(targetPort)
{
}

Discovery::~Discovery() = default;

void Discovery::start()
{
    // A second call does nothing, so a second socket and timer are never made.
    if (_socket)
        return;
    _socket = new QUdpSocket(this);
    // Someone else holding the port leaves us able to announce, though deaf.
    if (!_socket->bind(QHostAddress::AnyIPv4, _udpPort))
        _socket->bind(QHostAddress::AnyIPv4, 0);
    connect(_socket, &QUdpSocket::readyRead, this, &Discovery::_receive);
    _timer = new QTimer(this);
    _timer->setInterval(intervalMs);
    connect(_timer, &QTimer::timeout, this, &Discovery::announce);
    _timer->start();
    announce();
}

void Discovery::announce()
{
    // When even the fallback bind failed, the socket is not bound and nothing is sent.
    if (!_socket || _socket->state() != QAbstractSocket::BoundState)
        return;
    const auto payload = presencePayload(_id, _port);
    for (const auto& target : announceTargets(_ips ? _ips() : QStringList())) {
        const QHostAddress address(target);
        if (address.isNull())
            continue;
        _socket->writeDatagram(payload, address, _targetPort); // a refusal only skips this target
    }
}

quint16 Discovery::boundPort() const
{
    return _socket ? _socket->localPort() : 0;
}

void Discovery::_receive()
{
    // Drains every pending datagram in one call, since readyRead is not raised again for datagrams
    // that were already waiting.
    while (_socket->hasPendingDatagrams()) {
        const auto datagram = _socket->receiveDatagram();
        const auto announcement = parsePresence(datagram.data(), _id);
        if (!announcement || !_onAnnounce)
            continue;
        auto sender = datagram.senderAddress();
        bool mapped = false;
        const auto v4 = sender.toIPv4Address(&mapped);
        if (mapped)
            sender = QHostAddress(v4);
        _onAnnounce(announcement->id, sender.toString(), announcement->port);
    }
}

} // namespace dorvo
