import QtQuick
import QtQuick.Controls.Basic
import Dorvo

// A row of a PaneMenu: its label, a lime mark when checked, `flame` for what cannot be undone.
MenuItem {
    id: item

    property bool danger: false

    // Named as the menu row it is, whether or not a screen reader was listening when it was made.
    Accessible.role: Accessible.MenuItem
    Accessible.name: item.text
    Accessible.checkable: item.checkable
    Accessible.checked: item.checked

    height: item.visible ? item.implicitHeight : 0
    implicitHeight: 36
    leftPadding: 14
    rightPadding: 14

    contentItem: Row {
        spacing: 8
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: Theme.display(14, 600)
            color: !item.enabled ? Theme.faint : item.danger ? Theme.flame : item.checked ? Theme.lime : Theme.text
        }
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: item.checked
            width: 14
            height: 14
            name: "check"
            color: Theme.lime
        }
    }

    indicator: Item {}
    arrow: Item {}

    background: Rectangle {
        radius: 9
        color: item.highlighted && item.enabled ? Theme.surface : "transparent"
    }
}
