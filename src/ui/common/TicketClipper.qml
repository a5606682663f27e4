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
            maskSource: mask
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
