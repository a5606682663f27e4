#pragma once

#include "core/base/json_fields.h"

#include <QCoro/QCoroTask>
#include <QSslConfiguration>
#include <QString>

#include <QByteArray>

namespace dorvo {

// This device: a stable id, its name, and the certificate that peers pin.
struct Identity {
    QString id;
    QString name;
    QString platform;
    QString cert;
    QString key;
    QString fingerprint;

    // {"id", "name", "platform"}
    Json publicInfo() const;
    // Presents the certificate with its key; trusts no authority.
    QSslConfiguration serverContext() const;
};

// Lower-case hex SHA-256 of a certificate's DER bytes.
QString fingerprintOf(const QByteArray& der);

// The device's name: the computer name, else the host name.
QString deviceName();

// Reads folder/identity.json, or makes a new identity (off the event loop) and writes it
// when the file is missing or damaged.
QCoro::Task<Identity> loadOrCreateIdentity(QString folder);

} // namespace dorvo
