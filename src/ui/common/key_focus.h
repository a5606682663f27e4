#pragma once

#include <QEvent>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace dorvo {

// Whether the control with the focus wears its ring: once a key was pressed, until the pointer
// presses somewhere. A click moves the focus as well, but a ring following every click would only
// distract; someone moving through the window with Tab needs to see where they are.
// Lives on the GUI thread; watches the application's input events.
class KeyFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit KeyFocus(QObject* parent = nullptr);

    bool shown() const { return _shown; }

    // What an input event of this type makes of the ring: shown, hidden, or left as it is.
    static std::optional<bool> shownAfter(QEvent::Type type);

Q_SIGNALS:
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _shown = false;
};

} // namespace dorvo
