#include "key_focus.h"

#include <QCoreApplication>

namespace dorvo {

KeyFocus::KeyFocus(QObject* parent)
    : QObject(parent)
{
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

std::optional<bool> KeyFocus::shownAfter(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return false;
    default:
        return std::nullopt;
    }
}

bool KeyFocus::eventFilter(QObject* watched, QEvent* event)
{
    // Each input event passes the window first and then the items it reaches: counted once.
    if (!watched->isWindowType())
        return false;
    const auto shown = shownAfter(event->type());
    if (shown && *shown != _shown) {
        _shown = *shown;
        Q_EMIT shownChanged();
    }
    return false;
}

} // namespace dorvo
