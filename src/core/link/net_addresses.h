#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

namespace dorvo {

// One address of one network interface, as the system lists it.
struct InterfaceAddress {
    QString address;
    QNetworkInterface::InterfaceFlags flags;
};

// This PC's LAN IPv4 addresses, best first: 192.168.* then 10.* then 172.* then the rest;
// no loopback, link-local (169.254.*) or down interfaces, no duplicates. Empty when the
// system cannot list its interfaces.
QStringList localIPv4s();

// The ranking and filtering behind localIPv4s, over a given list.
QStringList rankIPv4s(const QList<InterfaceAddress>& addresses);

} // namespace dorvo
