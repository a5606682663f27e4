#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// What the window frame needs to know of the controller and the settings: whether start-up is
// running, done or failed, whether a phone is paired, and which view the user picked.
class ShellState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Shell)
    QML_SINGLETON
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasPeers READ hasPeers NOTIFY changed)
    Q_PROPERTY(bool proView READ proView NOTIFY changed)

public:
    explicit ShellState(QObject* parent = nullptr);

    bool ready() const;
    bool failed() const;
    QString error() const;
    bool hasPeers() const;
    bool proView() const;

    Q_INVOKABLE void setProView(bool value);

Q_SIGNALS:
    void changed();
};

} // namespace dorvo
