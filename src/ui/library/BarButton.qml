import QtQuick
import Dorvo

// A button of the library's action bar: a glyph over a short label, with a tooltip. Not
// `available` it is drawn in `faint`, and its tooltip says why (`dimmedWhy`): it stays enabled
// so that the pointer can still ask.
Item {
    id: button

    property string icon
    property string label
    property string tip
    property color color: Theme.text
    property bool available: true
    property string dimmedWhy
    signal clicked()

    readonly property color shown: button.available ? button.color : Theme.faint

    Accessible.role: Accessible.Button
    Accessible.name: button.label

    implicitWidth: 58
    implicitHeight: 48

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: area.containsMouse && button.available ? Theme.surface : "transparent"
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
        cursorShape: button.available ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (button.available)
                button.clicked()
        }
    }

    DorvoToolTip {
        visible: area.containsMouse && text !== ""
        text: button.available || button.dimmedWhy === "" ? button.tip : button.dimmedWhy
    }
}
