import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvo

// Every preference of the desktop program in one panel over a scrim. Each switch writes through
// to the settings at once; the close button, Escape, Enter or a press beside the panel ends the
// dialog, as it ends every dialog of the window.
ModalDialog {
    id: dialog

    width: Math.min(560, parent ? parent.width - 40 : 560)
    height: Math.min(panel.implicitHeight + 2 * padding, parent ? parent.height - 70 : 700)
    padding: 30
    rightPadding: 18

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 260; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.92; to: 1; duration: 320; easing.type: Easing.OutBack }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
        NumberAnimation { property: "scale"; from: 1; to: 0.92; duration: 200; easing.type: Easing.InCubic }
    }

    background: Rectangle {
        color: Theme.surface
        radius: 30
        border.width: 1
        border.color: Theme.line
    }

    component Section: ColumnLayout {
        id: section

        property string heading
        default property alias content: body.data

        Layout.fillWidth: true
        spacing: 12

        Label { text: section.heading }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 14
        }
    }

    Flickable {
        id: scroll
        objectName: "settingsScroll"
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: dialog.close()
        Keys.onEnterPressed: dialog.close()

        // Tab reaches controls below the fold: the panel scrolls the focused one into sight.
        Window.onActiveFocusItemChanged: {
            const item = Window.activeFocusItem
            let inside = item
            while (inside && inside !== panel)
                inside = inside.parent
            if (!inside)
                return
            const top = item.mapToItem(panel, 0, 0).y - 12
            const bottom = top + item.height + 24
            if (top < contentY)
                contentY = Math.max(0, top)
            else if (bottom > contentY + height)
                contentY = Math.min(contentHeight - height, bottom - height)
        }
        clip: true
        contentWidth: width
        contentHeight: panel.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: panel
            width: parent.width - 12
            spacing: 18

            RowLayout {
                Layout.fillWidth: true

                PlainText {
                    Layout.fillWidth: true
                    text: "Settings"
                    font: Theme.display(32, 800, 0, 80)
                    color: Theme.text
                }

                IconButton {
                    objectName: "closeSettings"
                    icon: "close"
                    size: 20
                    tip: "Close"
                    onClicked: dialog.close()
                }
            }

            Section {
                heading: Theme.words("When Windows starts")

                ToggleRow {
                    objectName: "startWithWindows"
                    Layout.fillWidth: true
                    title: Theme.words("Start with Windows")
                    description: "Dorvo opens when you sign in, so your phone can always reach this PC."
                    value: Settings.startWithWindows
                    action: value => Settings.startWithWindows = value
                }

                ToggleRow {
                    objectName: "startHidden"
                    Layout.fillWidth: true
                    indented: true
                    title: "Start in the tray"
                    description: Theme.words("Skip the window and wait quietly next to the clock.")
                    value: Settings.startHidden
                    action: Settings.startWithWindows && !WindowActions.trayMissing ? (value => Settings.startHidden = value) : null
                }
            }

            Section {
                heading: "When you close the window"

                ToggleRow {
                    objectName: "closeToTray"
                    Layout.fillWidth: true
                    title: "Keep running in the tray"
                    description: WindowActions.trayMissing
                        ? "The × minimises Dorvo. Phones can still send to you."
                        : Settings.closeToTray
                        ? "The × hides Dorvo. Phones can still send to you. Right-click the tray icon to quit."
                        : "The × quits Dorvo. Phones cannot send until you open it again."
                    value: Settings.closeToTray
                    action: WindowActions.trayMissing ? null : (value => Settings.closeToTray = value)
                }

                // Why the two tray settings are dimmed.
                PlainText {
                    objectName: "noTrayNote"
                    Layout.fillWidth: true
                    visible: WindowActions.trayMissing
                    text: "This desktop has no notification area, so Dorvo stays in the dock or task bar. Quit with Ctrl+Q or Quit Dorvo below."
                    font: Theme.mono(11)
                    color: Theme.faint
                    lineHeight: 1.3
                    wrapMode: Text.WordWrap
                }
            }

            Section {
                heading: "Phone browsing"

                ToggleRow {
                    objectName: "browse"
                    Layout.fillWidth: true
                    title: "Let phones browse this PC"
                    description: Theme.words("Paired phones can look through the folders below, download, rename and delete. Deleted files go to the Recycle Bin.")
                    value: Settings.browse
                    action: value => Settings.browse = value
                }

                Item {
                    id: foldersSlot

                    // Grows from the top as browsing is switched on, shrinks as it goes off.
                    property real openHeight: Settings.browse ? folders.implicitHeight : 0

                    objectName: "sharedFolders"
                    Layout.fillWidth: true
                    Layout.preferredHeight: openHeight
                    visible: openHeight > 0.5
                    clip: true

                    Behavior on openHeight { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }

                    SharedFolders {
                        id: folders
                        x: 22
                        width: parent.width - 22
                    }
                }
            }

            Section {
                heading: "Received files"

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 56
                    color: Theme.background
                    radius: 16
                    border.width: 1
                    border.color: Theme.line

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        spacing: 10

                        Glyph {
                            implicitWidth: 18
                            implicitHeight: 18
                            name: "folder"
                            color: Theme.lime
                        }

                        PlainText {
                            Layout.fillWidth: true
                            text: SettingsView.inboxPath
                            font: Theme.mono(12)
                            color: Theme.text
                            elide: Text.ElideMiddle
                        }

                        TextButton {
                            objectName: "openInbox"
                            label: "Open"
                            name: "Open the folder of received files"
                            onClicked: inboxProblem.text = SettingsView.openInbox()
                        }
                    }
                }

                // Why the folder did not open, until the next try.
                PlainText {
                    id: inboxProblem
                    objectName: "inboxProblem"
                    Layout.fillWidth: true
                    visible: text !== ""
                    wrapMode: Text.Wrap
                    font: Theme.mono(11)
                    color: Theme.flame
                }
            }

            Section {
                heading: "Updates"

                ToggleRow {
                    objectName: "autoUpdateChecks"
                    Layout.fillWidth: true
                    title: "Check for updates automatically"
                    description: "Dorvo asks its maker's site for a newer version every few hours."
                    value: Settings.autoUpdateChecks
                    action: value => Settings.autoUpdateChecks = value
                }

                UpdatesBox {
                    objectName: "updates"
                    Layout.fillWidth: true
                }
            }

            Section {
                heading: "Dorvo on your phone"

                PhoneAppBox { Layout.fillWidth: true }
            }

            Section {
                id: moreSection
                heading: "More from Ostrel"
                // Scrolled into sight while the dialog shows; the maker's host is asked for its
                // list of apps only from then on.
                property bool seen: false
                readonly property bool inSight: dialog.visible && dialog.opened
                                                && moreSection.y < scroll.contentY + scroll.height
                onInSightChanged: if (moreSection.inSight) moreSection.seen = true

                Loader {
                    // The list asks for the feed when it is first made.
                    objectName: "moreAppsLoader"
                    Layout.fillWidth: true
                    active: moreSection.seen
                    sourceComponent: MoreAppsList {}
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                spacing: 12

                PlainText {
                    Layout.fillWidth: true
                    text: "this pc · " + SettingsView.deviceName
                    font: Theme.mono(11)
                    color: Theme.faint
                    elide: Text.ElideRight
                }

                Pill {
                    objectName: "quit"
                    label: "Quit Dorvo"
                    icon: "power"
                    filled: false
                    action: () => WindowActions.quit()
                }
            }
        }
    }
}
