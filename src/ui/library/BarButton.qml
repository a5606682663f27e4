import QtQuick
import Dorvo

// A button of the library's action bar: a glyph over a short label, with a tooltip shown on hover
// and on keyboard focus. Not `available` it is drawn in `faint`, and its tooltip says why
// (`dimmedWhy`): it stays enabled so that the pointer and the keyboard can still ask. Its name is
// the label; what the tooltip says is its description.
Pressable {
    id: button

    property string icon
    property string label
    property string tip
    property color color: Theme.text
    property bool available: true
    property string dimmedWhy
    signal clicked()

    readonly property color shown: button.available ? button.color : Theme.faint
    readonly property string tipText: button.available || button.dimmedWhy === "" ? button.tip : button.dimmedWhy

    name: button.label
    Accessible.description: button.tipText
    ringRadius: 12
    ringMargin: 0
    implicitWidth: 58
    implicitHeight: 48
    onActivated: {
        if (button.available)
            button.clicked()
    }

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
        onClicked: button.activated()
    }

    DorvoToolTip {
        visible: (area.containsMouse || button.activeFocus && KeyFocus.shown) && text !== ""
        text: button.tipText
    }
}
