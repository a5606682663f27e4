import QtQuick
import Dorvo

// The page background: a dot grid that never repaints and, when `glowAt` is set (an alignment,
// -1..1 on each axis), a radial glow there. The children lie on top.
Item {
    id: backdrop

    property var glowAt: undefined
    property color glowColor: Theme.lime
    property real glowStrength: 0.1
    default property alias content: holder.data

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    DotGrid {
        anchors.fill: parent
    }

    Glow {
        id: glow
        anchors.fill: parent
        visible: backdrop.glowAt !== undefined
        center: Qt.point(glowX, glowY)
        color: backdrop.glowColor
        strength: backdrop.glowStrength

        property real glowX: backdrop.glowAt !== undefined ? backdrop.glowAt.x : 0
        property real glowY: backdrop.glowAt !== undefined ? backdrop.glowAt.y : 0

        Behavior on glowX { NumberAnimation { duration: 600 } }
        Behavior on glowY { NumberAnimation { duration: 600 } }
        Behavior on color { ColorAnimation { duration: 600 } }
        Behavior on strength { NumberAnimation { duration: 600 } }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
