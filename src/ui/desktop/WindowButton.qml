import QtQuick
import Dorvo

// A title-bar button: a glyph that fills on hover (flame for the danger button), with a tooltip
// once the pointer has rested.
Rectangle {
    id: button

    property string icon
    property string tip: ""
    property bool danger: false
    readonly property bool hovered: mouse.containsMouse
    readonly property color fill: danger ? Theme.flame : Theme.raised
    signal clicked()

    implicitWidth: 40
    implicitHeight: 30
    radius: 10
    color: hovered ? fill : Qt.rgba(fill.r, fill.g, fill.b, 0)

    Behavior on color { ColorAnimation { duration: 120 } }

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
        onClicked: button.clicked()
    }

    DorvoToolTip {
        visible: button.tip !== "" && button.hovered
        text: button.tip
        y: button.height + 6
    }
}
