import QtQuick
import QtQuick.Layouts
import Dorvo

// The window frame: the title bar, the update banner and one of three views, picked by the
// view setting and by whether a phone is paired.
Item {
    id: shell

    // 0: library, 1: pairing, 2: home
    readonly property int view: Shell.proView ? 0 : !Shell.hasPeers ? 1 : 2

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TitleBar {
            id: titleBar
            objectName: "titleBar"
            Layout.fillWidth: true
            proView: Shell.proView
            onProViewPicked: pro => Shell.setProView(pro)
            onDevicesRequested: devices.open()
            onSettingsRequested: settings.open()
        }

        UpdateBanner {
            Layout.fillWidth: true
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            FadeSlot {
                objectName: "library"
                shown: shell.view === 0
                duration: 450
                source: "LibraryHome.qml"
            }

            FadeSlot {
                objectName: "pairing"
                shown: shell.view === 1
                duration: 450
                source: "PairingView.qml"
            }

            FadeSlot {
                id: home
                objectName: "home"
                shown: shell.view === 2
                duration: 450
                source: "DesktopHome.qml"
            }
        }
    }

    DevicesDialog {
        id: devices
        objectName: "devicesDialog"
    }

    SettingsDialog {
        id: settings
        objectName: "settingsDialog"
    }

    // The window's shortcuts act on the window, never behind a dialog that waits for an answer
    // (settings, devices, a question, a name, a file chooser): the one rule for all of them.
    // Ctrl+Q, which quits from anywhere, is the application's and is not held.
    readonly property bool shortcutsFree: !DialogWatch.anyOpen

    Shortcut {
        sequence: "Ctrl+,"
        enabled: shell.shortcutsFree
        onActivated: settings.open()
    }

    Shortcut {
        sequence: "Ctrl+O"
        enabled: shell.shortcutsFree && shell.view === 2 && home.item !== null
        onActivated: (home.item as DesktopHome).choose()
    }

    // The window has no frame of the system's: F11 maximises and restores it as its title bar does.
    Shortcut {
        sequence: "F11"
        enabled: shell.shortcutsFree
        onActivated: titleBar.toggleMaximized()
    }
}
