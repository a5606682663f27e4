#pragma once

#include "core/base/clock.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

struct Peer;

// "online · {host}" while the peer was heard from within the last 14 seconds, else
// "not seen right now".
QString peerStatusLine(const Peer& peer, Time at);

// The rows of the devices dialog: every paired phone in display order (online first, then the
// most recently seen), each a map of peerId, name, online and status. Notifies only when a row
// changed, so an open dialog keeps its rows through the controller's ticks.
class DeviceRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit DeviceRows(QObject* parent = nullptr);

    QVariantList rows() const { return _rows; }

    // Forgets the phone, telling it first (without waiting); nothing for an unknown id.
    Q_INVOKABLE void unpair(const QString& peerId);

Q_SIGNALS:
    void changed();

private:
    void reread();

    QVariantList _rows;
};

} // namespace dorvo
