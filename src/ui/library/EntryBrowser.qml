pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The entries of a folder or of search results, laid out by the pane's view: rows in a list,
// or a grid of tiles (cells at most 188 pixels wide) or icons (136), 8 pixels apart. Pulling
// the list down past its top asks for a refresh.
//
// The view not on show has no model and keeps no delegates aside for reuse. Qt 6.4 hands
// delegates pooled before a change of model to rows after it with the row's new index but the
// values of the row they showed before: the rows read another folder and acted on nothing. A
// view that stops reusing empties its pool, so each view reuses only while it shows.
Item {
    id: browser

    property var pane: null
    property var model: null
    property bool withLocation: false
    readonly property int view: browser.pane ? browser.pane.browser.view : 0
    signal pulled()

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
        reuseItems: browser.view === 0
        cacheBuffer: 400
        onDragEnded: {
            if (rowList.contentY < rowList.originY - 64)
                browser.pulled()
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
        reuseItems: browser.view !== 0
        cacheBuffer: 400
        onDragEnded: {
            if (grid.contentY < grid.originY - 64)
                browser.pulled()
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
}
