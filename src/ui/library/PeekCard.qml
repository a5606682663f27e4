pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The hover card of an entry: a picture card (the preview, name, extension and size) or a facts
// card (name, type, size, modified, place). Never takes the pointer.
Item {
    id: card

    // The entry as a map ("n", "d", "s", "m", "p") and its location line.
    property var entry: ({})
    property string location
    property bool pictureCard: false
    // The preview source for a picture card; "" when there is no picture.
    property string source

    readonly property string name: card.entry.n !== undefined ? card.entry.n : ""
    readonly property bool folder: card.entry.d === true
    readonly property real expectedHeight: pictureCard ? 196 : 168

    width: pictureCard ? 200 : 240
    height: box.height
    enabled: false

    function typeOf() {
        if (card.folder)
            return "Folder"
        const names = ["Photo", "Video", "Audio", "Document", "Archive", "App"]
        const kind = Theme.kindOf(card.name)
        return kind < names.length ? names[kind] : Theme.extOf(card.name)
    }

    function two(n) { return n < 10 ? "0" + n : "" + n }

    function modifiedText() {
        if (card.entry.m === undefined)
            return ""
        const at = new Date(card.entry.m)
        return two(at.getDate()) + "." + two(at.getMonth() + 1) + "." + at.getFullYear() + "  ·  " + Theme.formatAgo(at)
    }

    function facts() {
        const lines = [["Type", card.typeOf()]]
        if (!card.folder)
            lines.push(["Size", Theme.formatBytes(card.entry.s)])
        const modified = card.modifiedText()
        if (modified !== "")
            lines.push(["Modified", modified])
        const place = card.location !== "" ? card.location : card.entry.p
        if (place !== undefined && place !== "")
            lines.push(["Place", place])
        return lines
    }

    Rectangle {
        id: box
        width: card.width
        height: content.height + 24
        radius: 16
        color: Theme.raised
        border.width: 1
        border.color: Theme.line

        Column {
            id: content
            x: 12
            y: 12
            width: card.width - 24
            spacing: 8

            Item {
                visible: card.pictureCard
                width: parent.width
                height: 128
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.background
                    clip: true
                    KindTile {
                        anchors.fill: parent
                        visible: picture.status !== Image.Ready
                        name: card.name
                        folder: card.folder
                    }
                    Image {
                        id: picture
                        objectName: "peekPicture"
                        anchors.fill: parent
                        source: card.pictureCard ? card.source : ""
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                    }
                }
                Rectangle {
                    visible: Theme.kindOf(card.name) === 1 && picture.status === Image.Ready
                    width: 26
                    height: 26
                    radius: 13
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 6
                    color: Qt.rgba(0, 0, 0, 0.55)
                    Glyph { anchors.centerIn: parent; width: 16; height: 16; name: "play"; color: "white" }
                }
            }

            PlainText {
                width: parent.width
                text: card.name
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                font: Theme.display(15, 600)
                color: Theme.text
            }

            PlainText {
                visible: card.pictureCard
                text: card.folder ? "Folder" : Theme.extOf(card.name) + "  ·  " + Theme.formatBytes(card.entry.s)
                font: Theme.mono(11)
                color: Theme.muted
            }

            Repeater {
                model: card.pictureCard ? [] : card.facts()
                Row {
                    id: fact
                    required property var modelData
                    width: content.width
                    PlainText {
                        width: 72
                        text: fact.modelData[0]
                        font: Theme.mono(11)
                        color: Theme.muted
                    }
                    PlainText {
                        width: content.width - 72
                        text: fact.modelData[1]
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        font: Theme.display(13, 500)
                        color: Theme.text
                    }
                }
            }
        }
    }
}
