import QtQuick
import Dorvo

// A fully rounded button. Enabled only with a tap action; a disabled pill is faded and ignores
// the pointer.
Pressable {
    id: pill

    property string label
    property var action: null
    property string icon: ""
    property bool filled: true
    property color color: Theme.lime
    property bool big: false
    readonly property bool pressed: mouse.pressed

    name: label
    ringRadius: height / 2 + ringMargin
    enabled: typeof action === "function"
    implicitHeight: big ? 60 : 46
    implicitWidth: content.implicitWidth + 2 * (big ? 28 : 20)
    opacity: enabled ? 1 : 0.4
    scale: pressed ? 0.94 : 1

    onActivated: {
        const run = pill.action
        run()
    }

    Behavior on opacity { NumberAnimation { duration: 200 } }
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }

    // The soft glow under a filled pill, 8 pixels down (blur 24); blurred once, Qt Quick's
    // software renderer draws no shader effects.
    SoftGlow {
        x: body.x - reach
        y: body.y + 8 - reach
        width: body.width + 2 * reach
        height: body.height + 2 * reach
        visible: pill.filled && !pill.pressed
        radius: body.radius
        sigma: 12
        color: pill.color
        opacity: 0.25
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: height / 2
        color: pill.filled ? pill.color : "transparent"
        border.width: pill.filled ? 0 : 1.5
        border.color: Theme.line
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 10

        Glyph {
            visible: pill.icon !== ""
            width: pill.big ? 22 : 18
            height: width
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            color: caption.color
        }

        PlainText {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            font: Theme.display(pill.big ? 18 : 15, 700)
            color: pill.filled ? Theme.background : Theme.text
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: pill.enabled
        cursorShape: pill.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: pill.activated()
    }
}
