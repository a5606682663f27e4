pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// The actions for a selection, or an 8-pixel gap when nothing is selected.
Item {
    id: bar
    required property var pane
    Layout.fillWidth: true
    Layout.preferredHeight: bar.pane.selecting && !bar.pane.armed ? 64 : 8

    Rectangle {
        objectName: "actionBar"
        visible: bar.pane.selecting && !bar.pane.armed
        anchors.fill: parent
        anchors.margins: 8
        anchors.topMargin: 4
        radius: 16
        color: Theme.raised
        border.width: 1
        border.color: Theme.line

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 2

            PlainText {
                objectName: "selectionCount"
                Layout.fillWidth: true
                text: bar.pane.browser.selectionCount
                Accessible.role: Accessible.StaticText
                Accessible.name: text + " selected"
                font: Theme.display(17, 700)
                color: Theme.lime
            }
            BarButton {
                objectName: "barSend"
                icon: "arrow"
                label: "Send"
                tip: "Send to the other device"
                available: bar.pane.canSend
                dimmedWhy: bar.pane.whyNoSend
                onClicked: bar.pane.sendRequested(bar.pane.browser.selectedItems())
            }
            BarButton {
                objectName: "barMove"
                icon: "move-to-folder"
                label: "Move"
                tip: "Move to a folder"
                onClicked: bar.pane.moveRequested(bar.pane.browser.selectedItems())
            }
            BarButton {
                objectName: "barCopy"
                icon: "square"
                label: "Copy"
                tip: "Copy to a folder"
                onClicked: bar.pane.copyRequested(bar.pane.browser.selectedItems())
            }
            BarButton {
                objectName: "barRename"
                icon: "refresh"
                label: "Rename"
                tip: "Rename"
                available: bar.pane.browser.selectionCount === 1
                dimmedWhy: "Rename one item at a time"
                onClicked: bar.pane.askRename(bar.pane.browser.selectedItems()[0])
            }
            BarButton {
                objectName: "barDelete"
                icon: "bin"
                label: "Delete"
                tip: "Delete"
                color: Theme.flame
                onClicked: bar.pane.askDelete(bar.pane.browser.selectedItems())
            }
            BarButton {
                objectName: "barClear"
                icon: "close"
                label: "Clear"
                tip: "Clear the selection"
                onClicked: bar.pane.browser.clearSelection()
            }
        }
    }
}
