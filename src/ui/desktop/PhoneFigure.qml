import QtQuick
import Dorvo

// The drawn phone of the home screen. It waits for a drop ("idle"), bulges while files are
// dragged over the window ("hover"), fills with liquid as a transfer runs ("sending" in lime,
// "receiving" in flame), shows "LANDED" after a send and dims while the phone is away
// ("offline"). Text changes colour exactly where the liquid covers it. No pointer handling of
// its own.
Item {
    id: figure

    property string mode: "idle"
    property bool hasTransfer: false
    property real progress: 0
    property string transferNote: ""
    property real speed: 0
    property string currentName: ""
    // 0..1, run once from 0 at every landing by the home; squashes the figure and lights it.
    property real pulse: 0

    readonly property color accent: mode === "receiving" ? Theme.flame : Theme.lime
    readonly property bool moving: mode === "sending" || mode === "receiving"
    readonly property real targetFill: mode === "hover" || mode === "landed" ? 1
        : moving && hasTransfer ? Math.max(0, Math.min(1, progress)) : 0
    readonly property bool lit: mode === "hover" || pulse > 0
    readonly property bool asleep: mode === "offline"

    // The drawn fill follows the target over 420 ms, except when the figure first shows.
    property real fill: targetFill
    property bool _shown: false
    Behavior on fill {
        enabled: figure._shown
        NumberAnimation { duration: 420; easing.type: Easing.OutCubic }
    }
    Component.onCompleted: _shown = true

    // The wave runs only while it can be seen: with liquid that is not yet full, in the active
    // window (see MotionGate). An idle, a full or an unwatched phone therefore draws no frames.
    property real phase
    readonly property bool waving: fill > 0 && fill < 0.999 && gate.open
    MotionGate {
        id: gate
    }
    NumberAnimation on phase {
        from: 0
        to: 1
        duration: 2400
        loops: Animation.Infinite
        running: true
        paused: !figure.waving
    }

    implicitWidth: 214
    implicitHeight: 424

    // The body outline grown by 6 pixels under a blur of sigma 30. It grows with the body but is
    // not squashed with it: a glow this soft looks the same either way, and without a GPU a glow
    // squashed on every frame of a landing costs more than all the rest of the figure.
    SoftGlow {
        radius: 44
        spread: 6
        sigma: 30
        x: body.x - reach
        y: body.y - reach
        width: body.width + 2 * reach
        height: body.height + 2 * reach
        scale: body.scale
        color: figure.accent
        visible: figure.lit || figure.fill > 0
        opacity: figure.lit ? 0.28 : 0.12 * figure.fill
    }

    Item {
        id: body
        objectName: "phoneBody"
        width: 214
        height: 424
        anchors.centerIn: parent
        scale: figure.mode === "hover" ? 1.06 : 1

        Behavior on scale { NumberAnimation { duration: 260; easing.type: Easing.OutBack } }

        transform: Scale {
            readonly property real squash: 0.05 * Math.sin(Math.PI * figure.pulse)
            origin.x: body.width / 2
            origin.y: body.height
            xScale: 1 + squash
            yScale: 1 - squash
        }

        PhoneBody {
            x: -bleed
            y: -bleed
            width: body.width + 2 * bleed
            height: body.height + 2 * bleed
            fill: figure.fill
            phase: figure.phase
            accent: figure.accent
            lit: figure.lit
            asleep: figure.asleep
        }

        // The content twice: light ink above the liquid, dark ink below its flat level.
        Item {
            id: content
            x: 22
            y: 46
            width: body.width - 44
            height: body.height - 76

            // Where the liquid's level lies in the content's coordinates.
            readonly property real level: 414 - 404 * figure.fill - 46

            PhoneContent {
                width: content.width
                height: content.height
                mode: figure.mode
                hasTransfer: figure.hasTransfer
                progress: figure.progress
                transferNote: figure.transferNote
                speed: figure.speed
                currentName: figure.currentName
                ink: Theme.text
            }

            Item {
                objectName: "underLiquid"
                visible: figure.fill > 0
                clip: true
                x: -50
                y: Math.min(content.level, content.height + 50)
                width: content.width + 100
                height: content.height + 50 - y

                PhoneContent {
                    x: 50
                    y: -parent.y
                    width: content.width
                    height: content.height
                    mode: figure.mode
                    hasTransfer: figure.hasTransfer
                    progress: figure.progress
                    transferNote: figure.transferNote
                    speed: figure.speed
                    currentName: figure.currentName
                    ink: Theme.background
                }
            }
        }
    }
}
