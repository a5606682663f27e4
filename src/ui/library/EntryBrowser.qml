pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The entries of a folder or of search results, laid out by the pane's view: rows in a list,
// or a grid of tiles (cells at most 188 pixels wide) or icons (136), 8 pixels apart. Pulling
// the list down past its top asks for a refresh. A click on empty space clears the selection
// (with Ctrl or Shift held it keeps it, as file managers do); a right click there also asks for
// the pane's menu.
//
// The view not on show has no model. Neither view keeps delegates aside for reuse: Qt 6.4 hands
// delegates pooled before a change of model, or before the rows of one folder gave way to the
// next, to the new rows with the row's new index but the values of the row they showed before:
// the rows read another folder and acted on nothing.
Item {
    id: browser

    property var pane: null
    property var model: null
    property bool withLocation: false
    readonly property int view: browser.pane ? browser.pane.browser.view : 0
    // Cells to a line, as the arrow keys move.
    readonly property int columns: browser.view === 0 ? 1 : grid.columns
    signal pulled()

    // The cell made for this row, or null when it is scrolled away.
    function cellAt(row) {
        return browser.view === 0 ? rowList.itemAtIndex(row) : grid.itemAtIndex(row)
    }

    function emptySpaceClicked(view, at) {
        browser.pane.takeKeyboard()
        browser.pane.browser.click("", Qt.NoModifier)
        browser.pane.openMenu(view, at, false)
    }

    // A left click anywhere on the view; `at` in the view. A cell takes its own clicks: only a
    // point between or below the cells counts.
    function viewTapped(view, at, modifiers) {
        if (view.indexAt(at.x + view.contentX, at.y + view.contentY) >= 0)
            return
        if (modifiers & (Qt.ControlModifier | Qt.ShiftModifier))
            return
        browser.pane.takeKeyboard()
        browser.pane.browser.click("", Qt.NoModifier)
    }

    // The current cell is kept in sight as the keys move it.
    Connections {
        target: browser.pane ? browser.pane.browser : null
        function onCursorChanged() {
            const row = browser.pane.browser.currentRow
            if (!browser.visible || row < 0)
                return
            if (browser.view === 0)
                rowList.positionViewAtIndex(row, ListView.Contain)
            else
                grid.positionViewAtIndex(row, GridView.Contain)
        }
    }

    ListView {
        id: rowList
        objectName: "entryRows"
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 8
        visible: browser.view === 0
        model: browser.view === 0 ? browser.model : null
        spacing: 8
        clip: true
        reuseItems: false
        cacheBuffer: 400
        onDragEnded: {
            if (rowList.contentY < rowList.originY - 64)
                browser.pulled()
        }
        // The view takes the left button for flicking, above the empty space's area below: the
        // click is seen here instead.
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onTapped: eventPoint => browser.viewTapped(rowList, eventPoint.position, point.modifiers)
        }
        delegate: EntryCell {
            id: rowCell
            width: rowList.width
            height: browser.withLocation ? 72 : 64
            pane: browser.pane
            view: 0
            selecting: browser.pane.selecting
            EntryRowFace {
                anchors.fill: parent
                cell: rowCell
            }
        }
    }

    GridView {
        id: grid
        objectName: "entryGrid"
        readonly property real maxCell: browser.view === 1 ? 188 : 136
        readonly property real ratio: browser.view === 1 ? 0.84 : 0.78
        readonly property int columns: Math.max(1, Math.ceil((grid.width + 8) / (grid.maxCell + 8)))
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 6
        visible: browser.view !== 0
        model: browser.view !== 0 ? browser.model : null
        cellWidth: Math.floor(grid.width / grid.columns)
        cellHeight: Math.floor(grid.cellWidth / grid.ratio)
        clip: true
        reuseItems: false
        cacheBuffer: 400
        onDragEnded: {
            if (grid.contentY < grid.originY - 64)
                browser.pulled()
        }
        // The view takes the left button for flicking, above the empty space's area below: the
        // click is seen here instead.
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onTapped: eventPoint => browser.viewTapped(grid, eventPoint.position, point.modifiers)
        }
        delegate: EntryCell {
            id: tileCell
            width: grid.cellWidth
            height: grid.cellHeight
            pane: browser.pane
            view: browser.view
            selecting: browser.pane.selecting
            EntryTileFace {
                anchors.fill: parent
                anchors.margins: 4
                cell: tileCell
            }
        }
    }

    // The empty space of the view, for the right button (the left one the view takes): a child of the view beside its content,
    // under the cells.
    // Made here and moved there once made, since a view puts an item declared inside it into its
    // content, and an item's parent set by a binding is set again when it is added here.
    MouseArea {
        id: rowSpace
        width: rowList.width
        height: rowList.height
        Component.onCompleted: rowSpace.parent = rowList
        z: -1
        acceptedButtons: Qt.RightButton
        onClicked: mouse => browser.emptySpaceClicked(rowList, Qt.point(mouse.x, mouse.y))
    }

    // The same for the grid.
    MouseArea {
        id: gridSpace
        width: grid.width
        height: grid.height
        Component.onCompleted: gridSpace.parent = grid
        z: -1
        acceptedButtons: Qt.RightButton
        onClicked: mouse => browser.emptySpaceClicked(grid, Qt.point(mouse.x, mouse.y))
    }
}
