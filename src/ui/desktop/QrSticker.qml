import QtQuick
import Dorvo

// The code card: the pairing code as a QR code on a lime card that bobs gently, this device's
// name, and under it the address phones reach this PC at with a button for a fresh code.
Item {
    id: sticker

    property real size: 230
    readonly property real padding: 20
    readonly property bool hasNetwork: PairingInfo.ips.length > 0

    implicitWidth: card.width
    implicitHeight: card.height + 26 + addressRow.height

    // Each time the card comes into view, this PC's addresses are read again.
    onVisibleChanged: if (visible) PairingInfo.refreshAddresses()
    Component.onCompleted: if (visible) PairingInfo.refreshAddresses()

    // A 4-second rock, running only while someone looks (see MotionGate).
    readonly property real v: rock.phase
    readonly property real restingTilt: -0.045 * 180 / Math.PI
    AmbientPhase {
        id: rock
        period: 4000
        running: gate.open
    }

    MotionGate {
        id: gate
    }

    // The card's glow, 20 pixels down; blurred once at the card's resting tilt, then only carried
    // up and down with it. It does not follow the rock's turn of a degree, which no blur this
    // soft shows, and so it is never turned as a picture.
    SoftGlow {
        x: -reach
        y: bobber.y + 20 - reach
        turn: sticker.restingTilt
        width: card.width + 2 * reach
        height: card.height + 2 * reach
        radius: card.radius
        sigma: 35
        color: Theme.lime
        opacity: 0.22
    }

    Item {
        id: bobber
        width: card.width
        height: card.height
        y: 5 * Math.sin(2 * Math.PI * sticker.v)
        rotation: 0.012 * Math.sin(2 * Math.PI * sticker.v) * 180 / Math.PI + sticker.restingTilt
        antialiasing: true

        Rectangle {
            id: card
            objectName: "qrCard"
            Accessible.role: Accessible.Graphic
            Accessible.name: sticker.hasNetwork ? "Pairing code of " + PairingInfo.deviceName + ", to scan with Dorvo on your phone"
                                                : "No pairing code: this PC is on no network"
            width: sticker.size + 2 * sticker.padding
            height: sticker.padding + sticker.size + 14 + scanLine.height + sticker.padding - 4
            radius: 30
            color: Theme.lime
            antialiasing: true
            // The card is drawn once into a picture that the rock turns; its code, texts and
            // rounded edge are not drawn again for every frame.
            layer.enabled: true
            layer.smooth: true

            QrCode {
                id: code
                objectName: "qrCode"
                x: sticker.padding
                y: sticker.padding
                width: sticker.size
                height: sticker.size
                visible: sticker.hasNetwork
                text: sticker.hasNetwork ? PairingInfo.code : ""
                dotColor: Theme.background
            }

            PlainText {
                objectName: "noNetwork"
                visible: !sticker.hasNetwork
                anchors.centerIn: code
                text: "No network"
                font: Theme.display(24, 800)
                color: Theme.background
            }

            Item {
                id: scanLine
                x: sticker.padding
                y: code.y + code.height + 14
                width: sticker.size
                height: scanMe.implicitHeight

                PlainText {
                    id: scanMe
                    text: "SCAN ME"
                    font: Theme.mono(12, 800, 2)
                    color: Theme.background
                }

                PlainText {
                    anchors.right: parent.right
                    anchors.left: scanMe.right
                    anchors.leftMargin: 12
                    horizontalAlignment: Text.AlignRight
                    text: PairingInfo.deviceName
                    font: Theme.mono(12, 600)
                    color: Theme.background
                    opacity: 0.7
                    elide: Text.ElideRight
                }
            }
        }
    }

    Row {
        id: addressRow
        anchors.horizontalCenter: parent.horizontalCenter
        y: card.height + 26
        spacing: 8

        PlainText {
            objectName: "address"
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: sticker.hasNetwork ? PairingInfo.ips[0] + " · " + PairingInfo.port : "Connect to Wi-Fi or Ethernet"
            font: Theme.mono(12)
            color: Theme.muted
        }

        IconButton {
            objectName: "freshCode"
            anchors.verticalCenter: parent.verticalCenter
            icon: "refresh"
            size: 18
            tip: "Fresh code"
            onClicked: PairingInfo.freshCode()
        }

        // The code as text, for a phone that can paste it; says so for a moment once copied.
        TextButton {
            id: copyCode
            objectName: "copyCode"
            anchors.verticalCenter: parent.verticalCenter
            visible: sticker.hasNetwork
            label: copiedFor.running ? "Copied" : "Copy code"
            font: Theme.mono(12, 600)
            onClicked: {
                PairingInfo.copyCode()
                copiedFor.restart()
            }

            Timer {
                id: copiedFor
                interval: 1800
            }
        }
    }
}
