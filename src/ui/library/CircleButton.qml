import QtQuick
import Dorvo

// A circular button of the library's header: 40 pixels across, a glyph, a tooltip whose words are
// its name, shown on hover and on keyboard focus. Disabled it is drawn at 35 % opacity and ignores
// the pointer and the keys.
Pressable {
    id: button

    property string icon
    property string tip
    property bool highlighted: false
    property real size: 40
    signal clicked()

    name: tip
    ringRadius: width / 2 + ringMargin
    ringMargin: 2
    Accessible.checkable: button.highlighted
    Accessible.checked: button.highlighted
    implicitWidth: size
    implicitHeight: size
    opacity: enabled ? 1 : 0.35
    onActivated: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.highlighted ? Theme.lime : area.containsMouse ? Theme.raised : Theme.surface
        border.width: button.highlighted ? 0 : 1
        border.color: Theme.line
    }

    Glyph {
        anchors.centerIn: parent
        width: button.size * 0.45
        height: width
        name: button.icon
        color: button.highlighted ? Theme.background : Theme.text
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
