import QtQuick
import QtQuick.Layouts
import Dorvo

// Pairing a phone by the code this PC shows. Full: the whole window while no phone is paired,
// with the how-to beside the code card. Compact: only the code card, for dialogs and columns
// that let further phones pair.
Item {
    id: view

    property bool compact: false

    implicitWidth: form.implicitWidth
    implicitHeight: form.implicitHeight

    component Fact: Rectangle {
        id: fact

        property string icon
        property string text

        implicitWidth: factRow.implicitWidth + 28
        implicitHeight: factRow.implicitHeight + 16
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.line

        Row {
            id: factRow
            anchors.centerIn: parent
            spacing: 8

            Glyph {
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                name: fact.icon
                color: Theme.lime
            }

            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: fact.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.display(13.5, 550)
                color: Theme.text
            }
        }
    }

    Loader {
        id: form
        anchors.fill: parent
        sourceComponent: view.compact ? compactForm : fullForm
    }

    Component {
        id: compactForm

        Item {
            implicitWidth: card.implicitWidth
            implicitHeight: card.implicitHeight

            QrSticker {
                id: card
                anchors.centerIn: parent
                size: 230
            }
        }
    }

    Component {
        id: fullForm

        Backdrop {
            implicitWidth: 1100
            implicitHeight: 700
            glowAt: Qt.point(0.55, 0)
            glowColor: Theme.lime
            glowStrength: 0.1

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 72
                anchors.rightMargin: 56
                spacing: 32

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 6
                    Layout.alignment: Qt.AlignVCenter | Qt.AlignLeft
                    spacing: 0

                    Label {
                        text: "Step one of one"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: Theme.muted
                    }

                    Text {
                        objectName: "pairHeading"
                        Layout.topMargin: 18
                        text: "Pair your<br><font color=\"" + Theme.lime + "\">phone.</font>"
                        textFormat: Text.StyledText
                        Accessible.role: Accessible.Heading
                        Accessible.name: "Pair your phone."
                        font: Theme.display(76, 800, -2, 76)
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 0.92
                        color: Theme.text
                    }

                    PlainText {
                        Layout.topMargin: 24
                        Layout.fillWidth: true
                        Layout.maximumWidth: 420
                        objectName: "pairInstructions"
                        text: "Open Dorvo on your Android phone and scan this code. You only do this once — after that, files just fly."
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        wrapMode: Text.WordWrap
                        font: Theme.display(17, 400)
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: 1.4
                        color: Theme.muted
                    }

                    Flow {
                        Layout.topMargin: 30
                        Layout.fillWidth: true
                        spacing: 10

                        Fact { icon: "wifi"; text: "Same Wi-Fi" }
                        Fact { icon: "lock"; text: "End-to-end TLS" }
                        Fact { icon: "cloud-off"; text: "No cloud, no account" }
                    }

                    GetAndroid {
                        Layout.topMargin: 30
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 5

                    QrSticker {
                        anchors.centerIn: parent
                        size: 270
                    }
                }
            }
        }
    }
}

