import QtQuick
import Dorvo

// A small glyph that acts on a click, with a tooltip.
Item {
    id: button

    property string icon
    property string tip
    property real size: 20
    signal clicked()

    implicitWidth: size + 8
    implicitHeight: size + 8

    Glyph {
        anchors.centerIn: parent
        width: button.size
        height: button.size
        name: button.icon
        color: Theme.muted
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    DorvoToolTip {
        visible: area.containsMouse && button.tip !== ""
        text: button.tip
    }
}
