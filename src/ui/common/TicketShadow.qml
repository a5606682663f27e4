import QtQuick
import Qt5Compat.GraphicalEffects
import Dorvo

// The ticket's soft shadow: the outline shifted down and blurred, deeper when lifted.
Item {
    id: shadow

    property real stubWidth: 0
    property bool lifted: false
    readonly property real sigma: lifted ? 18 : 8
    readonly property real reach: Math.ceil(3 * sigma)

    Item {
        id: shape
        x: -shadow.reach
        y: -shadow.reach + (shadow.lifted ? 14 : 6)
        width: shadow.width + 2 * shadow.reach
        height: shadow.height + 2 * shadow.reach
        visible: false

        TicketShape {
            x: shadow.reach
            y: shadow.reach
            width: shadow.width
            height: shadow.height
            stubWidth: shadow.stubWidth
            color: Qt.rgba(0, 0, 0, shadow.lifted ? 0.55 : 0.35)
        }
    }

    GaussianBlur {
        anchors.fill: shape
        source: shape
        deviation: shadow.sigma
        radius: Math.ceil(2.5 * shadow.sigma)
        samples: 2 * radius + 1
    }
}
