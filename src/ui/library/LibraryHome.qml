pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// The two-column library: each column shows this PC or the phone on show, or the pairing column
// when no phone is paired. Drops and carries move, copy, send and pull between them; a dock with
// recent folders and a bin opens beside a drag; tickets fly into the column that receives.
Item {
    id: home
    objectName: "libraryHome"

    readonly property LibraryHomeState library: LibraryHomeState {
        onToast: text => messageBar.show(text)
    }
    property bool dockOpen: false
    property point dockAt: Qt.point(0, 0)

    function dragHover(at) {
        if (home.dockOpen)
            return
        home.dockAt = stage.mapFromItem(null, at.x, at.y)
        home.dockOpen = true
    }

    function dragFinished() {
        home.dockOpen = false
    }

    // What cannot be restored from a bin afterwards is asked for first, as the action bar's
    // Delete asks.
    function dropOnBin(payload) {
        const words = home.library.binConfirmation(payload.source, payload.items)
        if (!words) {
            home.library.dropBin(payload.source, payload.items)
            return
        }
        binConfirm.ask(words.button, words.text, words.title, yes => {
            if (yes)
                home.library.dropBin(payload.source, payload.items)
        })
    }

    ConfirmDialog {
        id: binConfirm
        objectName: "binConfirm"
    }

    function columnCentre(i) {
        const column = columns.itemAt(i)
        return column ? column.mapToItem(stage, column.width / 2, column.height / 2) : null
    }

    // Up to three tickets fly from the drop point into column i; the burst fires when the last lands.
    function fly(items, at, i) {
        const end = home.columnCentre(i)
        if (!end || items.length === 0)
            return
        const start = stage.mapFromItem(null, at.x, at.y)
        const count = Math.min(3, items.length)
        for (let k = 0; k < count; ++k) {
            const flyer = flyerComponent.createObject(flyers, {
                name: items[k].n, size: items[k].s,
                from: Qt.point(start.x + 12 * k, start.y - 8 * k), to: end, duration: 480 + 80 * k,
                last: k === count - 1
            })
            flyer.arrived.connect(() => {
                if (flyer.last) {
                    const centre = home.columnCentre(i)
                    if (centre)
                        burst.fire(centre, 22, 0.8)
                }
                flyer.destroy()
            })
        }
    }

    Backdrop {
        id: stage
        anchors.fill: parent
        glowColor: Theme.lime
        glowStrength: 0.1

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Repeater {
                id: columns
                model: 2

                Item {
                    id: column
                    required property int index
                    // "" for this PC, a peer id, or null for the pairing column.
                    readonly property var device: home.library.devices[column.index]
                    readonly property string identity: "pane-" + column.index + "-" + (column.device === "") + "-"
                                                       + (column.device === null || column.device === "" ? "null" : column.device)
                    objectName: "column" + column.index
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1

                    PointHandler {
                        id: press
                        onActiveChanged: {
                            if (press.active)
                                home.library.activeColumn = column.index
                        }
                    }

                    PairSide {
                        anchors.fill: parent
                        visible: column.device === null
                        compact: column.width < 420
                        thisDevice: () => home.library.switchDevice(column.index)
                    }

                    // A fresh pane with its own state whenever the identity changes.
                    Repeater {
                        model: column.device === null ? [] : [column.identity]
                        LibraryPane {
                            id: libraryPane
                            objectName: "pane" + column.index
                            width: column.width
                            height: column.height
                            peerId: column.device === null ? "" : column.device
                            reload: home.library.reloadCount
                            active: home.library.activeColumn === column.index
                            armed: home.library.carrying && home.library.armHere(libraryPane.peerId)
                            carrySend: home.library.carrySend
                            carryCount: home.library.carryCount
                            canSend: home.library.canSend
                            whyNoSend: home.library.whyNoSend
                            dragLayer: dragLayer
                            overlayLayer: overlay
                            onDropped: (payload, root, path, at, label) => {
                                home.fly(payload.items, at, column.index)
                                home.library.drop(column.index, payload.source, payload.items, root, path, label)
                            }
                            onDragHovered: at => home.dragHover(at)
                            onDragEnded: home.dragFinished()
                            onSwitchDevice: home.library.switchDevice(column.index)
                            onLanded: (root, path, label) => home.library.land(libraryPane.peerId, root, path, label)
                            onCancelCarry: home.library.cancelCarry()
                            onSendRequested: items => home.library.carryItems(column.index, libraryPane.peerId, items, false, true)
                            onMoveRequested: items => home.library.carryItems(column.index, libraryPane.peerId, items, false, false)
                            onCopyRequested: items => home.library.carryItems(column.index, libraryPane.peerId, items, true, false)
                            onFilesDropped: (urls, root, path, label) => home.library.sendDropped(column.index, urls, root, path, label)
                            onToast: text => messageBar.show(text)
                        }
                    }

                    Rectangle {
                        visible: column.index === 0
                        anchors.right: parent.right
                        width: 1
                        height: parent.height
                        color: Theme.line
                    }
                }
            }
        }

        Item {
            id: flyers
            objectName: "flyers"
            anchors.fill: parent
        }

        Burst {
            id: burst
            objectName: "burst"
            anchors.fill: parent
        }

        Item {
            id: overlay
            anchors.fill: parent
        }

        DropDock {
            objectName: "dock"
            visible: home.dockOpen
            recents: home.library.recents
            at: home.dockAt
            accepts: (index, payload) => home.library.recentAccepts(index, payload.source, payload.items)
            onDroppedOnRecent: (index, payload) => home.library.dropRecent(index, payload.source, payload.items)
            onDroppedOnBin: payload => home.dropOnBin(payload)
        }

        Item {
            id: dragLayer
            anchors.fill: parent
        }

        TransferStrip {
            objectName: "transferStrip"
            z: 999
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 16
            anchors.bottomMargin: 84
            onCancelRequested: transferId => home.library.cancelTransfer(transferId)
        }

        // Files of this PC being gathered for a send, off the window's thread.
        Rectangle {
            objectName: "gatheringBar"
            z: 1000
            visible: home.library.gathering
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 84
            implicitWidth: gatheringRow.implicitWidth + 36
            implicitHeight: gatheringRow.implicitHeight + 16
            radius: 14
            color: Theme.raised
            border.width: 1
            border.color: Theme.line

            Row {
                id: gatheringRow
                anchors.centerIn: parent
                spacing: 14

                PlainText {
                    objectName: "gatheringText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Gathering files… " + home.library.gatheredCount + " found"
                    font: Theme.display(14, 500)
                    color: Theme.text
                }

                TextButton {
                    objectName: "stopGathering"
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Stop"
                    onClicked: home.library.stopGathering()
                }
            }
        }

        Toast {
            id: messageBar
            objectName: "toast"
            z: 1001
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 28
        }
    }

    Component {
        id: flyerComponent
        Item {
            id: flyer
            property string name
            property real size: 0
            property point from
            property point to
            property int duration: 480
            property bool last: false
            property real t: 0
            signal arrived()
            readonly property real p: flyer.t < 0.5 ? 4 * flyer.t * flyer.t * flyer.t : 1 - Math.pow(-2 * flyer.t + 2, 3) / 2
            readonly property real ax: flyer.from.x + (flyer.to.x - flyer.from.x) * flyer.p
            readonly property real ay: flyer.from.y + (flyer.to.y - flyer.from.y) * flyer.p
            enabled: false

            Ticket {
                x: flyer.ax - 100
                y: flyer.ay - 28 - 46 * Math.sin(Math.PI * flyer.p)
                width: 220
                height: 64
                lifted: true
                fileName: flyer.name
                fileSize: flyer.size
                scale: 1 - 0.12 * flyer.p
                rotation: (1 - flyer.p) * 0.08 * 180 / Math.PI
                opacity: 1 - 0.15 * flyer.p
            }

            SequentialAnimation {
                running: true
                NumberAnimation { target: flyer; property: "t"; from: 0; to: 1; duration: flyer.duration }
                ScriptAction { script: flyer.arrived() }
            }
        }
    }
}
