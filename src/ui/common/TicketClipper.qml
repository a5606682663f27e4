import QtQuick
import Qt5Compat.GraphicalEffects
import Dorvo

// Clips its children to the ticket outline for `stubWidth`. The mask is painted again only when
// the stub width or the size changes.
Item {
    id: clipper

    property real stubWidth: 0
    default property alias content: inner.data

    Item {
        id: inner
        anchors.fill: parent
        layer.enabled: true
        layer.effect: OpacityMask {
            // The linter of Qt 6.4 does not see this file's ids from inside layer.effect.
            maskSource: mask // qmllint disable unqualified
        }
    }

    TicketShape {
        id: mask
        anchors.fill: parent
        stubWidth: clipper.stubWidth
        color: "black"
        visible: false
    }
}
