import QtQuick
import Dorvo

// A small glyph that acts on a click, with a tooltip; the tooltip's words are its name.
Pressable {
    id: button

    property string icon
    property string tip
    property real size: 20
    signal clicked()

    name: tip
    ringRadius: 8
    ringMargin: 1
    implicitWidth: size + 8
    implicitHeight: size + 8
    onActivated: button.clicked()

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
        onClicked: button.activated()
    }

    DorvoToolTip {
        visible: (area.containsMouse || button.activeFocus && KeyFocus.shown) && button.tip !== ""
        text: button.tip
    }
}
