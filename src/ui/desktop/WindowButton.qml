import QtQuick
import Dorvo

// A title-bar button: a glyph that fills on hover (flame for the danger button), with a tooltip
// once the pointer has rested; the tooltip's words are its name.
Pressable {
    id: button

    property string icon
    property string tip: ""
    property bool danger: false
    readonly property bool hovered: mouse.containsMouse
    readonly property color fill: danger ? Theme.flame : Theme.raised
    signal clicked()

    name: tip
    implicitWidth: 40
    implicitHeight: 30
    onActivated: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: button.hovered ? button.fill : Qt.rgba(button.fill.r, button.fill.g, button.fill.b, 0)

        Behavior on color { ColorAnimation { duration: 120 } }
    }

    Glyph {
        anchors.centerIn: parent
        width: 16
        height: 16
        name: button.icon
        color: button.danger && button.hovered ? Theme.background : Theme.muted
        rotation: button.icon === "gear" && button.hovered ? 90 : 0

        Behavior on rotation { NumberAnimation { duration: 380; easing.type: Easing.OutBack } }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.activated()
    }

    DorvoToolTip {
        visible: button.tip !== "" && (button.hovered || button.activeFocus && KeyFocus.shown)
        text: button.tip
        y: button.height + 6
    }
}
