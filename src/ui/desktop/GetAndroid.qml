import QtQuick
import QtQuick.Controls
import Dorvo

// The link for people without the phone app: it opens a dialog with a QR code of the app's
// store page and a button that opens the page in the browser.
Pressable {
    id: link

    readonly property string storeUrl: Links.phoneAppPage

    name: "No Dorvo on your phone yet? Get it on Google Play"
    Accessible.role: Accessible.Link
    ringRadius: 8
    ringMargin: 6
    onActivated: store.open()

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 0

        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "phone"
            color: Theme.muted
        }

        Item { width: 8; height: 1 }

        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "No Dorvo on your phone yet? "
            font: Theme.display(14, 450)
            color: Theme.muted
        }

        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "Get it on Google Play"
            font: Theme.display(14, 650)
            color: Theme.lime
        }

        Item { width: 6; height: 1 }

        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            name: "arrow"
            color: Theme.lime
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }

    Popup {
        id: store
        objectName: "storeDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        focus: true
        padding: 32

        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }

        background: Rectangle {
            color: Theme.surface
            radius: 28
            border.width: 1
            border.color: Theme.line
        }

        contentItem: Column {
            spacing: 12

            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Get Dorvo for Android"
                font: Theme.display(24, 800, 0, 85)
                color: Theme.text
            }

            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Point your phone camera here."
                font: Theme.display(14, 400)
                color: Theme.muted
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 200
                radius: 20
                color: Theme.text

                QrCode {
                    anchors.fill: parent
                    anchors.margins: 16
                    text: link.storeUrl
                    dotColor: Theme.background
                }
            }

            PlainText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Then open Dorvo and scan the pairing code."
                font: Theme.mono(11)
                color: Theme.muted
            }

            TextButton {
                objectName: "openStore"
                anchors.horizontalCenter: parent.horizontalCenter
                label: "Open Google Play in the browser"
                Accessible.role: Accessible.Link
                focus: true
                onClicked: Links.open(link.storeUrl)
            }
        }
    }
}
