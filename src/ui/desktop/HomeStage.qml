import QtQuick
import Dorvo

// The left of the home screen: the phone figure for the target, its name and status, and the
// two pills. Centred, and scrollable when the window is short.
Flickable {
    id: stage

    required property HomeActions actions
    property real pulse: 0
    // The figure's box, for its centre.
    readonly property Item figure: figureSlot

    signal chooseRequested()
    signal devicesRequested()

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 48)
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 0

        Item {
            id: figureSlot
            objectName: "figureSlot"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 214
            height: 424

            // The figure comes with its own file; until it is there, a plain outline stands in.
            Loader {
                id: figureLoader
                anchors.centerIn: parent
                source: "PhoneFigure.qml"
            }

            Binding { target: figureLoader.item; property: "mode"; value: stage.actions.mode; when: figureLoader.status === Loader.Ready }
            Binding { target: figureLoader.item; property: "hasTransfer"; value: stage.actions.hasTransfer; when: figureLoader.status === Loader.Ready }
            Binding { target: figureLoader.item; property: "progress"; value: stage.actions.progress; when: figureLoader.status === Loader.Ready }
            Binding { target: figureLoader.item; property: "transferNote"; value: stage.actions.transferNote; when: figureLoader.status === Loader.Ready }
            Binding { target: figureLoader.item; property: "speed"; value: stage.actions.speed; when: figureLoader.status === Loader.Ready }
            Binding { target: figureLoader.item; property: "currentName"; value: stage.actions.currentName; when: figureLoader.status === Loader.Ready }
            Binding { target: figureLoader.item; property: "pulse"; value: stage.pulse; when: figureLoader.status === Loader.Ready }

            Rectangle {
                objectName: "standInFigure"
                visible: figureLoader.status !== Loader.Ready
                anchors.fill: parent
                radius: 44
                color: Theme.surface
                border.width: 2.5
                border.color: stage.actions.mode === "receiving" ? Theme.flame
                            : stage.actions.mode === "offline" ? Theme.line : Theme.rim

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 10
                    radius: 35
                    color: Theme.background
                    clip: true

                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: parent.height * (stage.actions.mode === "hover" || stage.actions.mode === "landed"
                                                 ? 1 : stage.actions.progress)
                        visible: stage.actions.hasTransfer || stage.actions.mode === "hover"
                                 || stage.actions.mode === "landed"
                        color: stage.actions.mode === "receiving" ? Theme.flame : Theme.lime
                    }
                }

                PlainText {
                    anchors.centerIn: parent
                    text: stage.actions.mode.toUpperCase()
                    font: Theme.mono(11, 700, 2)
                    color: Theme.muted
                }
            }

            Pressable {
                id: cancelButton
                objectName: "cancelTransfer"
                anchors.fill: parent
                enabled: stage.actions.hasTransfer
                name: "Cancel the transfer"
                // Only there while something is sent; a dimmed button that never acts is noise to a screen reader.
                Accessible.ignored: !enabled
                ringRadius: width / 2
                clickable: true
                onActivated: stage.actions.cancel(stage.actions.transferId)

                DorvoToolTip {
                    visible: cancelButton.enabled && cancelButton.hovered
                    text: "Click to cancel"
                }
            }
        }

        Item { width: 1; height: 26 }

        PlainText {
            objectName: "targetName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: stage.actions.targetName
            Accessible.role: Accessible.Heading
            Accessible.name: text
            font: Theme.display(36, 800, -0.5, 80)
            color: Theme.text
        }

        Item { width: 1; height: 8 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 4

            StatusDot {
                anchors.verticalCenter: parent.verticalCenter
                online: stage.actions.targetOnline
                size: 8
            }

            PlainText {
                objectName: "statusLine"
                anchors.verticalCenter: parent.verticalCenter
                text: stage.actions.targetOnline ? "ONLINE · " + stage.actions.targetHost
                                                 : "NOT SEEN · OPEN DORVO ON YOUR PHONE"
                Accessible.role: Accessible.StaticText
                Accessible.name: stage.actions.targetOnline ? "Online at " + stage.actions.targetHost
                                                            : "Not seen. Open Dorvo on your phone."
                font: Theme.mono(11, 600, 1.4)
                color: stage.actions.targetOnline ? Theme.muted : Theme.faint
            }
        }

        Item { width: 1; height: 24 }

        // Dropped folders are walked off the window's thread; their count grows meanwhile.
        Row {
            objectName: "gatheringLine"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            visible: stage.actions.gathering
            height: visible ? implicitHeight : 0

            PlainText {
                objectName: "gatheringText"
                anchors.verticalCenter: parent.verticalCenter
                text: "Gathering files… " + stage.actions.gatheredCount + " found"
                font: Theme.mono(11, 600, 1.4)
                color: Theme.muted
            }

            TextButton {
                objectName: "stopGathering"
                anchors.verticalCenter: parent.verticalCenter
                label: "Stop"
                onClicked: stage.actions.stopGathering()
            }
        }

        Item { width: 1; height: stage.actions.gathering ? 16 : 0 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            Pill {
                objectName: "chooseFiles"
                label: "Choose files"
                icon: "plus"
                filled: true
                color: Theme.lime
                action: () => stage.chooseRequested()
            }

            Pill {
                objectName: "devices"
                label: "Devices"
                icon: "devices"
                filled: false
                action: () => stage.devicesRequested()
            }
        }
    }
}
