#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace dorvo {

// The phone the user picked in the title bar's devices dialog, for the whole process: the
// library view shows that phone and the home screen sends to it. Empty until a phone is picked.
class ShownPeer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString peerId READ peerId WRITE setPeerId NOTIFY peerIdChanged)

public:
    static ShownPeer& I();
    // The screens' instance is the process-wide one.
    static ShownPeer* create(QQmlEngine*, QJSEngine*);

    QString peerId() const { return _peerId; }
    void setPeerId(const QString& value);

Q_SIGNALS:
    void peerIdChanged();

private:
    ShownPeer() = default;

    QString _peerId;
};

} // namespace dorvo
