pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The dock beside the pointer while an entry is dragged: the recent folders and a bin, each a
// drop target. Opens at `at` (in the parent's coordinates), fading and sliding in from the right.
Item {
    id: dock

    property var recents: []
    property point at: Qt.point(0, 0)
    // Whether the recent folder at an index takes the drag's payload: function(index, payload).
    property var accepts: null
    signal droppedOnRecent(int index, var payload)
    signal droppedOnBin(var payload)

    readonly property real dockHeight: dock.recents.length > 0 ? 52 * dock.recents.length + 106 : 156
    readonly property var tints: [Theme.lime, "#8B7BFF", "#5FD4FF"]

    width: 248
    height: dock.dockHeight
    x: {
        let left = dock.at.x + 22
        if (left + 248 > dock.parent.width - 12)
            left = dock.at.x - 248 - 18
        return Math.max(12, left)
    }
    y: Math.min(Math.max(12, dock.at.y - dock.dockHeight / 2), dock.parent.height - 12 - dock.dockHeight)

    opacity: 0
    transform: Translate { id: slide; x: 10 }
    onVisibleChanged: {
        if (dock.visible)
            entrance.restart()
        else
            dock.opacity = 0
    }

    ParallelAnimation {
        id: entrance
        NumberAnimation { target: dock; property: "opacity"; from: 0; to: 1; duration: 160; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "x"; from: 10; to: 0; duration: 160; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
    }

    Column {
        x: 12
        y: 14
        width: dock.width - 24
        spacing: 6

        Label {
            text: "Recent"
        }

        PlainText {
            visible: dock.recents.length === 0
            width: parent.width
            topPadding: 6
            bottomPadding: 6
            text: "Drop into a folder once and it stays here."
            wrapMode: Text.Wrap
            font: Theme.display(13, 400)
            color: Theme.muted
        }

        Repeater {
            model: dock.recents
            Rectangle {
                id: folder
                required property int index
                required property var modelData
                readonly property color tint: dock.tints[folder.index % 3]
                objectName: "dockFolder"
                width: parent.width
                height: 46
                radius: 12
                color: target.containsDrag ? Qt.rgba(folder.tint.r, folder.tint.g, folder.tint.b, 0.16) : "transparent"
                border.width: target.containsDrag ? 1.5 : 0
                border.color: folder.tint
                Glyph {
                    id: folderIcon
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    name: "folder"
                    color: folder.tint
                }
                Column {
                    anchors.left: folderIcon.right
                    anchors.leftMargin: 10
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    PlainText {
                        width: parent.width
                        text: folder.modelData.label
                        elide: Text.ElideRight
                        font: Theme.display(14, 600)
                        color: Theme.text
                    }
                    PlainText {
                        text: folder.modelData.device
                        font: Theme.mono(10)
                        color: Theme.muted
                    }
                }
                DropArea {
                    id: target
                    anchors.fill: parent
                    keys: ["dorvo/entries"]
                    onEntered: drag => {
                        const payload = drag.source ? drag.source.payload : undefined
                        if (!payload || typeof dock.accepts !== "function" || !dock.accepts(folder.index, payload))
                            drag.accepted = false
                    }
                    onDropped: drop => {
                        drop.accept()
                        dock.droppedOnRecent(folder.index, drop.source.payload)
                    }
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.line
        }

        Rectangle {
            id: bin
            objectName: "dockBin"
            width: parent.width
            height: 52
            radius: 12
            color: binTarget.containsDrag ? Qt.rgba(Theme.flame.r, Theme.flame.g, Theme.flame.b, 0.18) : "transparent"
            border.width: binTarget.containsDrag ? 1.5 : 0
            border.color: Theme.flame
            Glyph {
                id: binIcon
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                name: "bin"
                color: Theme.flame
            }
            Column {
                anchors.left: binIcon.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    text: Theme.words("Bin")
                    font: Theme.display(14, 600)
                    color: Theme.text
                }
                PlainText {
                    text: Theme.words("Recycle")
                    font: Theme.mono(10)
                    color: Theme.muted
                }
            }
            DropArea {
                id: binTarget
                anchors.fill: parent
                keys: ["dorvo/entries"]
                onEntered: drag => {
                    const payload = drag.source ? drag.source.payload : undefined
                    if (!payload || payload.items.length === 0)
                        drag.accepted = false
                }
                onDropped: drop => {
                    drop.accept()
                    dock.droppedOnBin(drop.source.payload)
                }
            }
        }
    }
}
