import QtQuick
import Dorvo

// The online dot; while online a fading ring grows behind it every 1800 ms. Offline, or where
// nobody looks (see MotionGate), nothing moves, so an idle window draws no frames. Without a GPU
// the ring steps 8 times a second: each step grows it by under a pixel, and it is the only thing
// that keeps an idle home screen drawing.
Item {
    id: status

    property bool online: false
    property real size: 8
    readonly property real v: ring.phase
    readonly property color dotColor: online ? Theme.lime : Theme.faint

    width: 2.4 * size
    height: width

    AmbientPhase {
        id: ring
        period: 1800
        stepInterval: 125
        running: status.online && gate.open
    }

    MotionGate {
        id: gate
    }

    Rectangle {
        objectName: "ring"
        visible: status.online
        anchors.centerIn: parent
        width: status.size * (1 + 1.4 * status.v)
        height: width
        radius: width / 2
        color: status.dotColor
        opacity: 0.35 * (1 - status.v)
    }

    Rectangle {
        objectName: "dot"
        anchors.centerIn: parent
        width: status.size
        height: width
        radius: width / 2
        color: status.dotColor
    }
}
