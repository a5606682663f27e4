import QtQuick
import Dorvo

// A button of the library's action bar: a glyph over a short label, with a tooltip. Disabled
// it is drawn in `faint`.
Item {
    id: button

    property string icon
    property string label
    property string tip
    property color color: Theme.text
    signal clicked()

    readonly property color shown: button.enabled ? button.color : Theme.faint

    implicitWidth: 58
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: area.containsMouse && button.enabled ? Theme.surface : "transparent"
    }

    Column {
        anchors.centerIn: parent
        spacing: 3
        Glyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 18
            height: 18
            name: button.icon
            color: button.shown
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            font: Theme.mono(10, 600)
            color: button.shown
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    DorvoToolTip {
        visible: area.containsMouse && button.tip !== ""
        text: button.tip
    }
}
