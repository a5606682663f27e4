#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace dorvo {

// Whether a dialog is asking the person something: one of the window's own dialogs or menus, or
// one of Qt's choosers, is open. The window's shortcuts hold still while one is, so that a key meant for the
// window does not act behind the dialog that waits for an answer.
// Lives on the GUI thread; one per QML engine.
class DialogWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool anyOpen READ anyOpen NOTIFY anyOpenChanged)

public:
    explicit DialogWatch(QObject* parent = nullptr);

    bool anyOpen() const { return _anyOpen; }

    // Counts `dialog` among the dialogs from now on: anything with a notified `visible` property
    // (a Popup, a FileDialog). Watching one twice counts it once; a destroyed one is forgotten.
    Q_INVOKABLE void watch(QObject* dialog);

    // The watch of `engine`, or null when the module is not loaded there.
    static DialogWatch* of(QQmlEngine& engine);

Q_SIGNALS:
    void anyOpenChanged();

private Q_SLOTS:
    void recount();

private:
    QList<QPointer<QObject>> _dialogs;
    bool _anyOpen = false;
};

} // namespace dorvo
