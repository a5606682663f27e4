import QtQuick
import Dorvo

// A dropped file flying into the phone as a ticket: along a quadratic curve that arcs 160 pixels
// above both ends, shrinking, turning from its tilt to 0.6 radians, fading over the last 15 %.
Item {
    id: flyer

    property int launchId: 0
    property bool last: false
    property string name
    property real size: 0
    // Start and end in the coordinates of the flyer's parent.
    property point from
    property point to
    property real tilt: 0
    property int duration: 620
    property int delay: 0
    property real t: 0

    signal arrived()

    readonly property real e: t < 0.5 ? 4 * t * t * t : 1 - Math.pow(-2 * t + 2, 3) / 2
    readonly property point control: Qt.point((from.x + to.x) / 2, Math.min(from.y, to.y) - 160)
    readonly property point centre: Qt.point(
        lerp(lerp(from.x, control.x, e), lerp(control.x, to.x, e), e),
        lerp(lerp(from.y, control.y, e), lerp(control.y, to.y, e), e))

    function lerp(a, b, v) { return a + (b - a) * v }

    enabled: false

    // The ticket and the room its shadow takes, turned and scaled as one picture: without a GPU
    // the card, its texts and the shadow would each be drawn again at a new angle on every frame,
    // the texts' glyphs made anew for each angle.
    Item {
        id: picture

        readonly property real room: ticket.shadowReach

        x: flyer.centre.x - width / 2
        y: flyer.centre.y - height / 2
        width: ticket.width + 2 * room
        height: ticket.height + 2 * room
        scale: 1 - 0.75 * flyer.t * flyer.t * flyer.t
        rotation: (flyer.tilt * (1 - flyer.e) + 0.6 * flyer.e) * 180 / Math.PI
        opacity: Math.max(0, Math.min(1, 1 - 6 * Math.max(flyer.t - 0.85, 0)))
        layer.enabled: true
        layer.smooth: true

        Ticket {
            id: ticket
            objectName: "flyerTicket"
            x: picture.room
            y: picture.room
            width: 260
            height: 74
            lifted: true
            fileName: flyer.name
            fileSize: flyer.size
        }
    }

    SequentialAnimation {
        running: true
        PauseAnimation { duration: flyer.delay }
        NumberAnimation { target: flyer; property: "t"; from: 0; to: 1; duration: flyer.duration }
        ScriptAction { script: flyer.arrived() }
    }
}
