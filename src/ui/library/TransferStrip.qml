pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// The transfers under way, compact, one line each: the file, the progress and a cancel. A
// transfer that fails while the library shows says so in its own words until it is closed;
// failures from before the library showed are not its news.
Column {
    id: strip

    // Failures closed or older than the strip, by transfer id.
    property var closed: ({})
    signal cancelRequested(string transferId)

    spacing: 6
    width: 340

    function mark(table, id) {
        const copy = Object.assign({}, table)
        copy[id] = true
        return copy
    }

    Component.onCompleted: {
        for (let i = 0; i < rows.count; ++i) {
            const row = rows.itemAt(i)
            if (row && row.state === "failed")
                strip.closed = strip.mark(strip.closed, row.transferId)
        }
    }

    Repeater {
        id: rows
        model: TransfersModel
        delegate: Rectangle {
            id: row
            required property string transferId
            required property bool active
            required property string state
            required property string error
            required property string currentFile
            required property real progress
            readonly property bool failed: row.state === "failed" && strip.closed[row.transferId] !== true

            objectName: "stripRow"
            visible: row.active || row.failed
            width: strip.width
            height: row.visible ? 48 : 0
            radius: 14
            color: Theme.raised
            border.width: 1
            border.color: row.failed ? Theme.flame : Theme.line

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 6
                spacing: 10

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 5
                    PlainText {
                        objectName: "stripText"
                        Layout.fillWidth: true
                        text: !row.failed ? row.currentFile
                                          : row.currentFile + ": " + (row.error !== "" ? row.error : "it could not be sent")
                        elide: Text.ElideMiddle
                        font: Theme.display(13, 600)
                        color: row.failed ? Theme.flame : Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: row.failed ? text : text + ", " + Math.round(100 * Math.max(0, Math.min(1, row.progress))) + " %"
                    }
                    Rectangle {
                        visible: !row.failed
                        Layout.fillWidth: true
                        Layout.preferredHeight: 4
                        radius: 2
                        color: Theme.line
                        Rectangle {
                            width: parent.width * Math.max(0, Math.min(1, row.progress))
                            height: parent.height
                            radius: 2
                            color: Theme.lime
                        }
                    }
                }

                CircleButton {
                    objectName: row.failed ? "stripClose" : "stripCancel"
                    size: 32
                    icon: "close"
                    // One name per row: two transfers' buttons must be told apart by ear.
                    tip: (row.failed ? "Close the note on " : "Cancel ") + row.currentFile
                    onClicked: {
                        if (row.failed)
                            strip.closed = strip.mark(strip.closed, row.transferId)
                        else
                            strip.cancelRequested(row.transferId)
                    }
                }
            }
        }
    }
}
