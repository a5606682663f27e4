pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The picture of an entry without a preview: a folder icon on `raised`, or the file's extension
// on its kind's colour with a tear line near the bottom. Sized from the shorter side.
Item {
    id: tile

    property string name
    property bool folder: false
    property real radius: 0
    readonly property real e: Math.min(width, height)

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: tile.folder ? Theme.raised : Theme.kindColor(tile.name)
    }

    Glyph {
        visible: tile.folder
        anchors.centerIn: parent
        width: tile.e * 0.5
        height: width
        name: "folder"
        color: Theme.lime
    }

    PlainText {
        visible: !tile.folder
        x: tile.e * 0.1
        width: tile.width - 2 * tile.e * 0.1
        height: tile.height - tile.e * 0.12
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: Theme.extOf(tile.name)
        font: Theme.display(Math.max(1, tile.e * 0.3), 800, 0, 75)
        fontSizeMode: Text.Fit
        minimumPixelSize: 4
        lineHeight: 1.0
        color: Theme.background
    }

    // The tear line across the width, on a 2-pixel strip centred on its line.
    Perf {
        visible: !tile.folder
        y: tile.height - tile.e * 0.16 - 1
        width: tile.width
        height: 2
    }
}
