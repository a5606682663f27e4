import QtQuick
import Dorvo

// The toggle. It shows `value`; a tap runs `action` with the opposite value (without an action
// the switch ignores taps and keys). The thumb overshoots and stretches in mid-travel.
Pressable {
    id: toggle

    property bool value: false
    property var action: null
    property real t: value ? 1 : 0
    readonly property real c: Math.max(0, Math.min(1, t))
    readonly property real thumbWidth: 21 * (1 + 0.35 * (1 - Math.abs(2 * t - 1)))

    enabled: typeof action === "function"
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    ringRadius: height / 2 + ringMargin
    implicitWidth: 54
    implicitHeight: 32
    onActivated: {
        const run = toggle.action
        run(!toggle.value)
    }

    Behavior on t { NumberAnimation { duration: 380; easing.type: Easing.OutBack } }

    function mix(a, b, k) {
        return Qt.rgba(a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k)
    }

    // The glow under the track, 4 pixels down (blur 18), growing as the switch turns on.
    SoftGlow {
        x: track.x - reach
        y: track.y + 4 - reach
        width: track.width + 2 * reach
        height: track.height + 2 * reach
        radius: track.radius
        sigma: 9
        color: Theme.lime
        opacity: 0.28 * toggle.c
        visible: toggle.c > 0
    }

    Rectangle {
        id: track
        objectName: "track"
        width: 54
        height: 32
        radius: height / 2
        color: toggle.mix(Theme.raised, Theme.lime, toggle.c)
        border.width: 1.5
        border.color: toggle.mix(Theme.line, Theme.lime, toggle.c)
    }

    Rectangle {
        id: thumb
        objectName: "thumb"
        height: 21
        width: toggle.thumbWidth
        radius: height / 2
        y: (track.height - height) / 2
        x: 4 + (track.width - 8 - width) * toggle.t
        color: toggle.mix(Theme.muted, Theme.background, toggle.c)
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: toggle.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: toggle.activated()
    }
}
