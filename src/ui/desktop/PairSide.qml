import QtQuick
import QtQuick.Layouts
import Dorvo

// The column the library shows where no phone is open: how to pair, the code card scaled to
// the room left, and a way to show this PC there instead.
Item {
    id: side

    property bool compact: false
    // Run by the "This device" pill.
    property var thisDevice: null

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: side.compact ? 10 : 28
        spacing: side.compact ? 6 : 12

        PlainText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Pair a phone"
            font: Theme.display(side.compact ? 18 : 32, 800, 0, 90)
            color: Theme.text
        }

        PlainText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Scan this, then this column becomes the phone."
            wrapMode: Text.WordWrap
            font: Theme.display(side.compact ? 12 : 15, 450)
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.35
            color: Theme.muted
        }

        Item {
            id: room
            Layout.fillWidth: true
            Layout.fillHeight: true

            PairingView {
                compact: true
                anchors.centerIn: parent
                width: implicitWidth
                height: implicitHeight
                scale: Math.min(1, room.width / implicitWidth, room.height / implicitHeight)
            }
        }

        Pill {
            Layout.alignment: Qt.AlignHCenter
            label: "This device"
            filled: false
            action: side.thisDevice
        }
    }
}
