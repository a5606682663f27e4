import QtQuick

// An elastic entrance, played once when the child first shows: it fades in, slides from `from`
// and grows from 85 %, swinging briefly past its place before it settles.
Item {
    id: drop

    property point from: Qt.point(0, 24)
    property real v
    default property alias content: inner.data

    implicitWidth: inner.childrenRect.width
    implicitHeight: inner.childrenRect.height

    Item {
        id: inner
        anchors.fill: parent
        opacity: Math.max(0, Math.min(1, 3 * drop.v))
        transform: [
            Scale {
                origin.x: inner.width / 2
                origin.y: inner.height / 2
                xScale: 0.85 + 0.15 * drop.v
                yScale: 0.85 + 0.15 * drop.v
            },
            Translate {
                x: drop.from.x * (1 - drop.v)
                y: drop.from.y * (1 - drop.v)
            }
        ]
    }

    NumberAnimation on v {
        from: 0
        to: 1
        duration: 900
        easing.type: Easing.OutElastic
        easing.amplitude: 1.0
        easing.period: 0.4
    }
}
