/*
 * Keeps anyOpen equal to whether any watched object has its visible property true. watch hooks
 * each object's visible notify signal and its destroyed signal to recount. recount drops the
 * entries whose object is gone, re-evaluates the set and emits only when the answer flips.
 */
#include "dialog_watch.h"

#include <QMetaProperty>
#include <QQmlEngine>

#include <algorithm>

namespace dorvo {

DialogWatch::DialogWatch(QObject* parent)
    : QObject(parent)
{
}

DialogWatch* DialogWatch::of(QQmlEngine& engine)
{
    // qmlTypeId gives a negative id when the type is not registered, and the singleton is only
    // asked for when the id is valid.
    const int type = qmlTypeId("Dorvo", 1, 0, "DialogWatch");
    return type < 0 ? nullptr : engine.singletonInstance<DialogWatch*>(type);
}

void DialogWatch::watch(QObject* dialog)
{
    if (!dialog || _dialogs.contains(dialog))
        return;
    const auto* meta = dialog->metaObject();
    const auto visible = meta->property(meta->indexOfProperty("visible"));
    // Without a notify signal a change of visibility could not be followed, so such an object is
    // not counted at all.
    if (!visible.hasNotifySignal())
        return;
    _dialogs << dialog;
    // The notify signal is known only at run time as a QMetaMethod, so the slot is connected by
    // its QMetaMethod too, which requires recount to stay a slot.
    connect(dialog, visible.notifySignal(), this, metaObject()->method(metaObject()->indexOfSlot("recount()")));
    connect(dialog, &QObject::destroyed, this, &DialogWatch::recount);
    recount();
}

void DialogWatch::recount()
{
    // Clearing the entries whose object is gone keeps the dereference in the lambda below off dead
    // objects.
    _dialogs.removeAll(nullptr);
    const bool open = std::any_of(_dialogs.cbegin(), _dialogs.cend(),
                                  [](const QPointer<QObject>& dialog) { return dialog->property("visible").toBool(); });
    if (open != _anyOpen) {
        _anyOpen = open;
        Q_EMIT anyOpenChanged();
    }
}

} // namespace dorvo
