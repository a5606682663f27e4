import QtQuick
import Dorvo

// What every control of the kit shares: Tab reaches it, Enter and Space run it as a click does,
// assistive technology reads it by its role and `name`, and the theme's ring marks it while it
// has the keyboard's focus. A control runs `activated` from its own pointer handling too, or,
// with `clickable`, from a plain click anywhere on it under the hand cursor.
Item {
    id: control

    // What the control is called: its visible words, or the tooltip's for a bare glyph.
    property string name
    property alias ringRadius: ring.radius
    property alias ringMargin: ring.margin
    property bool clickable: false
    readonly property alias hovered: pointer.containsMouse
    signal activated()

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: if (control.enabled) control.activated()

    Keys.onReturnPressed: control.activated()
    Keys.onEnterPressed: control.activated()
    Keys.onSpacePressed: control.activated()

    MouseArea {
        id: pointer
        anchors.fill: parent
        enabled: control.clickable
        visible: control.clickable
        hoverEnabled: true
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: control.activated()
    }

    FocusRing {
        id: ring
        radius: 10
    }
}
