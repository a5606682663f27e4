import QtQuick
import Dorvo

// The ring around the control (its parent) that has the keyboard's focus; hidden after a click.
Rectangle {
    property real margin: 3

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -margin
    z: 1000
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    // The singleton first: it watches the keys from when the first ring is made.
    visible: KeyFocus.shown && parent.activeFocus
}
