pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvo

// The paired phones: which are reachable, which one is chosen, "Unpair" for each, and the code
// card so another phone can pair from here. The title-bar form chooses the phone the library
// shows (ShownPeer); the home form chooses the home's target (`chosenId` in, `chosen` out).
Popup {
    id: dialog

    property bool homeForm: false
    property string chosenId: ""
    signal chosen(string peerId)

    readonly property var rows: DeviceRows.rows
    // The highlighted row: the home's target, else the shown phone, else the first phone while
    // none was picked. A picked phone that has been unpaired highlights nothing.
    readonly property string highlighted: homeForm ? chosenId
        : ShownPeer.peerId !== "" ? ShownPeer.peerId
        : rows.length > 0 ? rows[0].peerId : ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(720, parent ? parent.width - 40 : 720)
    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 30

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }

    background: Rectangle {
        color: Theme.surface
        radius: 30
        border.width: 1
        border.color: Theme.line
    }

    function choose(peerId) {
        if (homeForm)
            chosen(peerId)
        else
            ShownPeer.peerId = peerId
    }

    function unpair(peerId) {
        DeviceRows.unpair(peerId)
        if (DeviceRows.rows.length === 0)
            close()
    }

    RowLayout {
        spacing: 30

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 10

            PlainText {
                text: "Phones"
                font: Theme.display(32, 800, 0, 80)
                color: Theme.text
            }

            PlainText {
                visible: !dialog.homeForm && dialog.rows.length === 0
                text: "No phone paired yet."
                font: Theme.display(15, 450)
                color: Theme.muted
            }

            Repeater {
                // No rows while closed: their online dots would animate for nobody.
                model: dialog.visible ? dialog.rows : []

                delegate: Rectangle {
                    id: row

                    required property var modelData
                    readonly property bool isChosen: modelData.peerId === dialog.highlighted

                    objectName: "phoneRow"
                    Layout.fillWidth: true
                    implicitHeight: 66
                    radius: 18
                    color: isChosen ? Theme.raised : "transparent"
                    border.width: 1
                    border.color: Theme.line

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 16
                        spacing: 8

                        StatusDot {
                            online: row.modelData.online
                            size: 8
                        }

                        Item {
                            Layout.fillWidth: true
                            Layout.fillHeight: true

                            Rectangle {
                                anchors.fill: parent
                                anchors.topMargin: 6
                                anchors.bottomMargin: 6
                                radius: 12
                                color: Theme.text
                                opacity: pick.pressed ? 0.06 : 0

                                Behavior on opacity { NumberAnimation { duration: 150 } }
                            }

                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 4
                                width: parent.width - 8
                                spacing: 3

                                PlainText {
                                    width: parent.width
                                    text: row.modelData.name
                                    font: Theme.display(16, 650)
                                    color: Theme.text
                                    elide: Text.ElideRight
                                }

                                PlainText {
                                    width: parent.width
                                    text: row.modelData.status
                                    font: Theme.mono(11)
                                    color: Theme.muted
                                    elide: Text.ElideRight
                                }
                            }

                            MouseArea {
                                id: pick
                                objectName: "choose"
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: dialog.choose(row.modelData.peerId)
                            }
                        }

                        PlainText {
                            objectName: "unpair"
                            text: "Unpair"
                            font: Theme.display(14, 600)
                            color: Theme.flame

                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -8
                                cursorShape: Qt.PointingHandCursor
                                onClicked: dialog.unpair(row.modelData.peerId)
                            }
                        }
                    }
                }
            }

            PlainText {
                Layout.fillWidth: true
                text: "Scan the code with another phone to add it."
                wrapMode: Text.WordWrap
                font: Theme.display(14, 400)
                color: Theme.muted
            }
        }

        PairingView {
            Layout.alignment: Qt.AlignTop
            compact: true
        }
    }
}
