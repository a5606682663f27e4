pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The row shape of an entry cell (view 0): the kind tab, which toggles the entry, and the name
// over the size or the location. The cell under it takes the pointer.
Rectangle {
    id: rowBox

    required property EntryCell cell

    radius: 14
    color: rowBox.cell.selected ? Theme.raised : Theme.surface
    border.width: 1
    border.color: rowBox.cell.selected || rowBox.cell.hot ? Theme.lime : Theme.line

    Rectangle {
        id: tab
        objectName: "rowTab"
        x: 6
        y: 6
        width: 58
        height: rowBox.height - 12
        radius: 10
        color: rowBox.cell.folder ? Theme.lime : Theme.kindColor(rowBox.cell.name)
        PlainText {
            anchors.centerIn: parent
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            text: rowBox.cell.ext
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            font: Theme.display(15, 800, 0, 75)
            color: Theme.background
        }
        MouseArea {
            anchors.fill: parent
            z: 2
            onClicked: rowBox.cell.pane.browser.toggle(rowBox.cell.key)
        }
    }

    Column {
        anchors.left: tab.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        PlainText {
            width: parent.width
            text: rowBox.cell.name
            elide: Text.ElideMiddle
            font: Theme.display(15, 600)
            color: Theme.text
        }
        PlainText {
            width: parent.width
            text: rowBox.cell.location !== "" ? rowBox.cell.location : rowBox.cell.folder ? "Folder" : Theme.formatBytes(rowBox.cell.size)
            elide: Text.ElideRight
            font: Theme.mono(11)
            color: Theme.muted
        }
    }
}
