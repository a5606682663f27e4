import QtQuick

// The phase (0 → 1, again and again) of decorative motion that never ends, advancing while
// `running`. With a GPU it advances every frame. Drawn without one, every frame costs the
// processor a few milliseconds, so there it advances in steps, 20 a second unless `stepInterval`
// says otherwise: the motion it drives is slow (a card that bobs by a few pixels, a ring that
// grows over seconds) and the steps do not show, while the idle window draws a third of the
// frames or fewer.
Item {
    id: ambient

    property int period: 1000
    property bool running: false
    property real phase
    // Milliseconds between steps without a GPU.
    property int stepInterval: 50
    readonly property bool stepped: GraphicsInfo.api === GraphicsInfo.Software

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: ambient.period
        loops: Animation.Infinite
        running: !ambient.stepped
        paused: !ambient.stepped && !ambient.running
    }

    Timer {
        interval: ambient.stepInterval
        repeat: true
        running: ambient.stepped && ambient.running
        onTriggered: ambient.phase = (ambient.phase + interval / ambient.period) % 1
    }
}
