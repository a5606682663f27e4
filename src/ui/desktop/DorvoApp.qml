import QtQuick
import Dorvo

// The root of the screens: the splash while the controller starts, the failure on the splash when
// it could not, and the window frame once it is ready.
Rectangle {
    id: app

    readonly property int phase: Shell.failed ? 1 : Shell.ready ? 2 : 0

    color: Theme.background

    FadeSlot {
        objectName: "starting"
        shown: app.phase === 0
        duration: 400
        source: "Splash.qml"
    }

    FadeSlot {
        id: failed
        objectName: "failed"
        shown: app.phase === 1
        duration: 400
        source: "Splash.qml"
    }

    Binding {
        target: failed.item
        property: "failure"
        value: Shell.error
        when: failed.item !== null
    }

    FadeSlot {
        objectName: "ready"
        shown: app.phase === 2
        duration: 400
        source: "DesktopShell.qml"
    }

    ResizeFrame {}

    // Quits from anywhere in the window; without a notification area it is one of the ways out.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: WindowActions.quit()
    }
}
