import QtQuick
import Dorvo

// The companion phone app: a QR code of its store page and a button that opens the page.
SettingsBox {
    title: "Get Dorvo for Android"
    caption: "Scan with your phone camera to open it on Google Play."
    captionColor: Theme.faint
    picture: Rectangle {
        width: 64
        height: 64
        radius: 12
        color: Theme.text

        QrCode {
            anchors.fill: parent
            anchors.margins: 6
            text: Links.phoneAppPage
            dotColor: Theme.background
        }
    }
    action: TextButton {
        label: "Open"
        name: "Open Dorvo for Android on Google Play"
        onClicked: Links.open(Links.phoneAppPage)
    }
}
