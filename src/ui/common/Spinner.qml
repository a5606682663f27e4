import QtQuick
import Dorvo

// A small turning arc for work under way.
Item {
    id: spinner

    property real size: 18
    property color color: Theme.lime

    implicitWidth: size
    implicitHeight: size

    Glyph {
        anchors.fill: parent
        name: "refresh"
        color: spinner.color

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}
