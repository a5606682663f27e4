pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// One entry of a folder or of search results, as a row (view 0) or a tile (1 tiles, 2 icons).
// A click selects (Ctrl and Shift extend), a double click opens, a right click asks for the
// menu; a long press toggles, as a touch screen expects. Every cell can be dragged, a folder
// cell takes drops. The pane (LibraryPane) does the work. Its shape, EntryRowFace or EntryTileFace, is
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
    // The cell the keyboard stands on, while the keyboard is in the pane.
    readonly property bool current: cell.pane !== null && cell.pane.keyboardHere && cell.pane.browser.currentKey === cell.key
    readonly property bool hot: cell.pane !== null && cell.folder && cell.pane.dropHighlight === cell.root + "/" + cell.path

    opacity: cell.dragging ? 0.35 : 1

    // A screen reader meets the cell as an item of the pane's list; the keys stay with the pane.
    Accessible.role: Accessible.ListItem
    Accessible.name: cell.name
    Accessible.description: cell.location !== "" ? cell.location : cell.folder ? "Folder" : Theme.formatBytes(cell.size)
    Accessible.selectable: true
    Accessible.selected: cell.selected
    Accessible.focused: cell.current

    // Under the tab and the check mark, which toggle on their own.
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 500
        property point pressedAt
        property bool moved: false

        // Once an entry is dragged, the list under it must not take the pointer for a flick.
        preventStealing: area.moved
        onPressed: mouse => {
            area.pressedAt = Qt.point(mouse.x, mouse.y)
            area.moved = mouse.button !== Qt.LeftButton // the right button drags nothing
            cell.pane.takeKeyboard()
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
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                // Placed in the pane first: selecting may give the row a new cell.
                const at = area.mapToItem(cell.pane, mouse.x, mouse.y)
                if (!cell.selected)
                    cell.pane.browser.click(cell.key, Qt.NoModifier)
                cell.pane.openMenu(cell.pane, at, true)
            } else if (!area.moved) {
                cell.pane.browser.click(cell.key, mouse.modifiers)
            }
        }
        onDoubleClicked: mouse => {
            if (mouse.button === Qt.LeftButton && !(mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier)))
                cell.pane.browser.activate(cell.key)
        }
        onPressAndHold: {
            if (!area.moved)
                cell.pane.browser.toggle(cell.key)
            area.moved = true // the release that follows is no tap
        }
        onEntered: cell.pane.armPeek(cell, area.mapToItem(null, area.mouseX, area.mouseY))
        onExited: cell.pane.disarmPeek(cell.key)
    }

    Rectangle {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: cell.view === 0 ? 0 : 2
        z: 10
        visible: cell.current
        radius: cell.view === 0 ? 14 : 18
        color: "transparent"
        border.width: 2
        border.color: Theme.lime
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
