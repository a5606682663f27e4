import QtQuick
import Dorvo

// What the phone figure shows on its screen for its mode, in one ink colour; the figure lays it
// twice, in light ink and in dark ink under the liquid.
Item {
    id: content

    property string mode: "idle"
    property bool hasTransfer: false
    property real progress: 0
    property string transferNote: ""
    property real speed: 0
    property string currentName: ""
    property color ink: Theme.text
    readonly property color secondary: Qt.colorEqual(ink, Theme.text) ? Theme.muted : ink

    PlainText {
        visible: content.mode === "hover"
        anchors.centerIn: parent
        text: "LET\nGO"
        horizontalAlignment: Text.AlignHCenter
        font: Theme.display(54, 800, 0, 75)
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 0.9
        color: content.ink
    }

    Column {
        visible: content.mode === "landed"
        anchors.centerIn: parent

        Glyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 70
            height: 70
            name: "check"
            color: content.ink
        }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "LANDED"
            font: Theme.display(26, 800, 0, 78)
            color: content.ink
        }
    }

    Column {
        objectName: "transferContent"
        visible: content.mode === "sending" || content.mode === "receiving"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width

        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: content.mode === "receiving" ? "INCOMING" : "SENDING"
            font: Theme.mono(11, 700, 2)
            color: content.secondary
        }

        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: (content.hasTransfer ? Math.floor(content.progress * 100) : 0) + "%"
            font: Theme.display(60, 800, 0, 75)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.0
            color: content.ink
        }

        Item { width: 1; height: 6 }

        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            objectName: "transferNote"
            text: !content.hasTransfer ? ""
                : content.transferNote !== "" ? content.transferNote
                : Theme.formatSpeed(content.speed)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.mono(12)
            color: content.secondary
        }

        Item { width: 1; height: 4 }

        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: content.hasTransfer ? content.currentName : ""
            font: Theme.mono(10.5)
            elide: Text.ElideRight
            color: content.secondary
        }
    }

    Column {
        visible: content.mode === "offline"
        anchors.centerIn: parent
        spacing: 0

        Glyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 34
            height: 34
            name: "moon"
            color: Theme.faint
        }

        Item { width: 1; height: 12 }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Phone is\nasleep"
            font: Theme.display(24, 700)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
            color: Theme.muted
        }

        Item { width: 1; height: 8 }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "open Dorvo on it"
            font: Theme.mono(11)
            color: Theme.faint
        }
    }

    Column {
        visible: content.mode === "idle"
        anchors.centerIn: parent

        Glyph {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 34
            height: 34
            name: "arrow-down"
            color: Theme.muted
        }

        Item { width: 1; height: 12 }

        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: "Drop files\nanywhere"
            font: Theme.display(24, 700)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.05
            color: Theme.text
        }
    }
}
