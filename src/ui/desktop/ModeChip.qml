import QtQuick
import Dorvo

// One choice of the view toggle: lime when active.
Pressable {
    id: chip

    property string text
    property bool active: false
    // The chip's fill: lime when active.
    property color color: active ? Theme.lime : Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0)
    signal tapped()

    name: text
    Accessible.role: Accessible.RadioButton
    Accessible.checkable: true
    Accessible.checked: active
    ringRadius: height / 2 + ringMargin
    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 24
    onActivated: chip.tapped()

    Behavior on color { ColorAnimation { duration: 160 } }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.color
    }

    PlainText {
        id: caption
        anchors.centerIn: parent
        text: chip.text
        font: Theme.mono(12, 700)
        color: chip.active ? Theme.background : Theme.muted

        Behavior on color { ColorAnimation { duration: 160 } }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.activated()
    }
}
