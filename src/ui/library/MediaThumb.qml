import QtQuick
import Dorvo

// The preview of a file in a grid cell: its KindTile, and over it the picture once it came,
// fading in over 220 ms, with rounded corners. Videos get a play badge.
Item {
    id: thumb

    property string name
    property bool folder: false
    // The image source of the preview; "" for entries without one.
    property string source
    property real radius: 12
    readonly property bool video: Theme.kindOf(thumb.name) === 1
    readonly property bool loaded: picture.status === Image.Ready || picture.status === Image.Error || thumb.source === ""

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: thumb.radius
        color: Theme.background
        clip: true

        KindTile {
            anchors.fill: parent
            radius: thumb.radius
            name: thumb.name
            folder: thumb.folder
            visible: picture.status !== Image.Ready || picture.opacity < 1
        }

        Rectangle {
            anchors.fill: parent
            radius: thumb.radius
            color: Theme.background
            opacity: picture.opacity
            visible: picture.status === Image.Ready
        }

        Image {
            id: picture
            objectName: "preview"
            anchors.fill: parent
            // The provider cuts the corners round: a clip here would be square.
            source: thumb.source === "" ? "" : thumb.source + "/r" + (thumb.radius / Math.max(1, thumb.width)).toFixed(4)
            asynchronous: true
            cache: false
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: 256
            sourceSize.height: 256
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }
    }

    // A play badge on a video with a picture.
    Rectangle {
        visible: thumb.video && picture.status === Image.Ready
        width: 26
        height: 26
        radius: 13
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        color: Qt.rgba(0, 0, 0, 0.55)
        Glyph {
            anchors.centerIn: parent
            width: 16
            height: 16
            name: "play"
            color: "white"
        }
    }

    // A large dark play mark on a video that has no picture.
    Glyph {
        visible: thumb.video && picture.status === Image.Error
        anchors.centerIn: parent
        width: 28
        height: 28
        name: "play"
        color: Qt.rgba(0, 0, 0, 0.7)
    }
}
