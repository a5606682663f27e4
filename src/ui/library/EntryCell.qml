pragma ComponentBehavior: Bound

import QtQuick

// One entry of a folder or of search results, as a row (view 0) or a tile (1 tiles, 2 icons).
// A tap opens or toggles, a long press toggles; every cell can be dragged, a folder cell takes
// drops. The pane (LibraryPane) does the work. Its shape, EntryRowFace or EntryTileFace, is
// put in by the view's delegate, so a cell makes only the shape it shows.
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

    DropArea {
        anchors.fill: parent
        enabled: cell.folder
        keys: ["dorvo/entries"]
        onEntered: drag => cell.pane.enterDrop(drag, cell.root, cell.path)
        onExited: cell.pane.leaveDrop(cell.root, cell.path)
        onDropped: drop => cell.pane.dropInto(drop, cell.root, cell.path)
    }
}
