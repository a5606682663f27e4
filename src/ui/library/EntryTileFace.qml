pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The tile shape of an entry cell (views 1 and 2): the picture or kind tile, the check mark
// while selecting, and the name below. The cell under it takes the pointer.
Rectangle {
    id: tileBox

    required property EntryCell cell

    radius: 16
    color: tileBox.cell.selected ? Theme.raised : "transparent"
    border.width: tileBox.cell.selected || tileBox.cell.hot ? 1.5 : 0
    border.color: Theme.lime

    Item {
        id: face
        x: 6
        y: 6
        width: tileBox.width - 12
        height: width

        Rectangle {
            anchors.fill: parent
            visible: tileBox.cell.folder
            radius: 12
            color: Theme.surface
            Glyph {
                anchors.centerIn: parent
                width: 36
                height: 36
                name: "folder"
                color: Theme.lime
            }
        }

        MediaThumb {
            anchors.fill: parent
            visible: !tileBox.cell.folder
            name: tileBox.cell.name
            source: visible ? tileBox.cell.thumb : ""
        }

        // The check mark while selecting.
        Rectangle {
            objectName: "checkMark"
            visible: tileBox.cell.selecting
            width: 20
            height: 20
            radius: 10
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 4
            color: tileBox.cell.selected ? Theme.lime : Qt.rgba(0, 0, 0, 0.45)
            border.width: tileBox.cell.selected ? 0 : 1.5
            border.color: Theme.text
            Glyph {
                anchors.centerIn: parent
                visible: tileBox.cell.selected
                width: 14
                height: 14
                name: "check"
                color: Theme.background
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -4
                z: 2
                onClicked: tileBox.cell.pane.browser.toggle(tileBox.cell.key)
            }
        }
    }

    PlainText {
        anchors.top: face.bottom
        anchors.topMargin: 6
        x: 6
        width: tileBox.width - 12
        horizontalAlignment: Text.AlignHCenter
        text: tileBox.cell.name
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: tileBox.cell.view === 1 ? 2 : 4
        elide: Text.ElideRight
        font: Theme.display(tileBox.cell.view === 1 ? 13 : 12, 500)
        color: Theme.text
    }
}
