#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// What the pairing views show of the controller: the pairing code, this PC's addresses and
// port, and this device's name; notifies only when one of them changed.
class PairingInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QStringList ips READ ips NOTIFY changed)
    Q_PROPERTY(int port READ port NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)

public:
    explicit PairingInfo(QObject* parent = nullptr);

    QString code() const { return _shown.code; }
    QStringList ips() const { return _shown.ips; }
    int port() const { return _shown.port; }
    QString deviceName() const { return _shown.deviceName; }

    // Reads this PC's addresses again; the code follows.
    Q_INVOKABLE void refreshAddresses();
    // A new pairing token, so any code shown before stops working, and the addresses read again.
    Q_INVOKABLE void freshCode();
    // Puts the pairing code on the clipboard as text.
    Q_INVOKABLE void copyCode() const;

Q_SIGNALS:
    void changed();

private:
    struct Shown {
        QString code;
        QStringList ips;
        int port = 0;
        QString deviceName;
        bool operator==(const Shown&) const = default;
    };
    static Shown read();
    void reread();

    Shown _shown;
};

} // namespace dorvo
