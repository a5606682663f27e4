pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// One entry of a folder or of search results, as a row (view 0) or a tile (1 tiles, 2 icons).
// A tap opens or toggles, a long press toggles; every cell can be dragged, a folder cell takes
// drops. The pane (LibraryPane) does the work.
Item {
    id: cell

    required property int index
    required property string key
    required property string root
    required property string path
    required property string name
    required property bool folder
    required property real size
    required property string ext
    required property bool selected
    required property string location
    required property string thumb
    required property string picture
    required property bool peekable

    property var pane: null
    property int view: 0
    property bool selecting: false
    property bool dragging: false
    readonly property bool hot: cell.pane !== null && cell.folder && cell.pane.dropHighlight === cell.root + "/" + cell.path
    readonly property bool rows: cell.view === 0

    opacity: cell.dragging ? 0.35 : 1

    // Under the tab and the check mark, which toggle on their own.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        pressAndHoldInterval: 500
        property point pressedAt
        property bool moved: false

        // Once an entry is dragged, the list under it must not take the pointer for a flick.
        preventStealing: area.moved
        onPressed: mouse => {
            area.pressedAt = Qt.point(mouse.x, mouse.y)
            area.moved = false
        }
        onPositionChanged: mouse => {
            const inWindow = area.mapToItem(null, mouse.x, mouse.y)
            if (!area.pressed) {
                cell.pane.movePeek(inWindow)
                return
            }
            if (!area.moved && Math.hypot(mouse.x - area.pressedAt.x, mouse.y - area.pressedAt.y) > 6) {
                area.moved = true
                cell.pane.beginDrag(cell, area.pressedAt)
            }
            if (area.moved)
                cell.pane.moveDrag(inWindow)
        }
        onReleased: {
            if (area.moved)
                cell.pane.endDrag()
        }
        onCanceled: {
            if (area.moved)
                cell.pane.endDrag()
        }
        onClicked: {
            if (!area.moved)
                cell.pane.browser.tap(cell.key)
        }
        onPressAndHold: {
            if (!area.moved)
                cell.pane.browser.toggle(cell.key)
            area.moved = true // the release that follows is no tap
        }
        onEntered: cell.pane.armPeek(cell, area.mapToItem(null, area.mouseX, area.mouseY))
        onExited: cell.pane.disarmPeek(cell.key)
    }

    // ---- Rows ----
    Rectangle {
        id: rowBox
        visible: cell.rows
        anchors.fill: parent
        radius: 14
        color: cell.selected ? Theme.raised : Theme.surface
        border.width: 1
        border.color: cell.selected || cell.hot ? Theme.lime : Theme.line

        Rectangle {
            id: tab
            objectName: "rowTab"
            x: 6
            y: 6
            width: 58
            height: rowBox.height - 12
            radius: 10
            color: cell.folder ? Theme.lime : Theme.kindColor(cell.name)
            Text {
                anchors.centerIn: parent
                width: parent.width - 8
                horizontalAlignment: Text.AlignHCenter
                text: cell.ext
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                font: Theme.display(15, 800, 0, 75)
                color: Theme.background
            }
            MouseArea {
                anchors.fill: parent
                z: 2
                onClicked: cell.pane.browser.toggle(cell.key)
            }
        }

        Column {
            anchors.left: tab.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: cell.name
                elide: Text.ElideMiddle
                font: Theme.display(15, 600)
                color: Theme.text
            }
            Text {
                width: parent.width
                text: cell.location !== "" ? cell.location : cell.folder ? "Folder" : Theme.formatBytes(cell.size)
                elide: Text.ElideRight
                font: Theme.mono(11)
                color: Theme.muted
            }
        }
    }

    // ---- Tiles and icons ----
    Rectangle {
        id: tileBox
        visible: !cell.rows
        anchors.fill: parent
        anchors.margins: 4
        radius: 16
        color: cell.selected ? Theme.raised : "transparent"
        border.width: cell.selected || cell.hot ? 1.5 : 0
        border.color: Theme.lime

        Item {
            id: face
            x: 6
            y: 6
            width: tileBox.width - 12
            height: width

            Rectangle {
                anchors.fill: parent
                visible: cell.folder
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
                visible: !cell.folder && !cell.rows
                name: cell.name
                source: visible ? cell.thumb : ""
            }

            // The check mark while selecting.
            Rectangle {
                objectName: "checkMark"
                visible: cell.selecting
                width: 20
                height: 20
                radius: 10
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                color: cell.selected ? Theme.lime : Qt.rgba(0, 0, 0, 0.45)
                border.width: cell.selected ? 0 : 1.5
                border.color: Theme.text
                Glyph {
                    anchors.centerIn: parent
                    visible: cell.selected
                    width: 14
                    height: 14
                    name: "check"
                    color: Theme.background
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    z: 2
                    onClicked: cell.pane.browser.toggle(cell.key)
                }
            }
        }

        Text {
            anchors.top: face.bottom
            anchors.topMargin: 6
            x: 6
            width: tileBox.width - 12
            horizontalAlignment: Text.AlignHCenter
            text: cell.name
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: cell.view === 1 ? 2 : 4
            elide: Text.ElideRight
            font: Theme.display(cell.view === 1 ? 13 : 12, 500)
            color: Theme.text
        }
    }

    DropArea {
        anchors.fill: parent
        enabled: cell.folder
        keys: ["dorvo/entries"]
        onEntered: drag => cell.pane.enterDrop(drag, cell.root, cell.path)
        onExited: cell.pane.leaveDrop(cell.root, cell.path)
        onDropped: drop => cell.pane.dropInto(drop, cell.root, cell.path)
    }
}
