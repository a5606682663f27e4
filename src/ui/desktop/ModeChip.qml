import QtQuick
import Dorvo

// One choice of the view toggle: lime when active.
Rectangle {
    id: chip

    property string text
    property bool active: false
    signal tapped()

    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 24
    radius: height / 2
    color: active ? Theme.lime : Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0)

    Behavior on color { ColorAnimation { duration: 160 } }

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
        onClicked: chip.tapped()
    }
}
