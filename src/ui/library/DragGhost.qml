pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The image under the pointer while an entry is dragged.
Item {
    id: ghost
    required property var pane
    objectName: "dragGhost"
    parent: ghost.pane.dragLayer
    z: 1000
    visible: ghost.active
    enabled: false
    property bool active: false
    property bool ticket: false
    property int count: 0
    property var payload: ({})
    property EntryCell sourceCell: null
    Drag.active: ghost.active
    Drag.keys: ["dorvo/entries"]
    Drag.source: ghost

    // A copy of the dragged cell, laid out anew at the ghost's size rather than scaled. Each
    // repeater makes at most one face: Qt 6.4's Loader cannot make this file's bound components.
    readonly property var copied: ghost.active && !ghost.ticket && ghost.sourceCell !== null ? [ghost.sourceCell] : []

    Repeater {
        model: ghost.copied.length > 0 && ghost.copied[0].view === 0 ? ghost.copied : []
        EntryRowFace {
            required property EntryCell modelData
            width: ghost.width
            height: ghost.height
            opacity: 0.9
            cell: modelData
        }
    }

    Repeater {
        model: ghost.copied.length > 0 && ghost.copied[0].view !== 0 ? ghost.copied : []
        EntryTileFace {
            required property EntryCell modelData
            x: 4
            y: 4
            width: ghost.width - 8
            height: ghost.height - 8
            opacity: 0.9
            cell: modelData
        }
    }

    Ticket {
        anchors.fill: parent
        visible: ghost.ticket
        fileName: ghost.count + " items"
        fileSize: 0
    }
}
