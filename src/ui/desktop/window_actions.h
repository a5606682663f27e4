#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace dorvo {

// The window's own close button and quit, through the tray where the program has one (it decides
// between hiding, minimising and quitting), and whether the desktop lacks a notification area.
class WindowActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The desktop has no notification area: the × minimises and the tray settings do not apply.
    Q_PROPERTY(bool trayMissing READ trayMissing NOTIFY trayChanged)

public:
    explicit WindowActions(QObject* parent = nullptr);

    bool trayMissing() const;

    // What the title bar's × does.
    Q_INVOKABLE void close(QWindow* window);
    // Ends the program.
    Q_INVOKABLE void quit();

Q_SIGNALS:
    void trayChanged();
};

} // namespace dorvo
