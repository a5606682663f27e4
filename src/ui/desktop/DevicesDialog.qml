pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// The paired phones: which are reachable, which one is chosen, "Unpair" for each, and the code
// card so another phone can pair from here. The title-bar form chooses the phone the library
// shows (ShownPeer); the home form chooses the home's target (`chosenId` in, `chosen` out).
ModalDialog {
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

    width: Math.min(720, parent ? parent.width - 40 : 720)
    padding: 30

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

    // Unpairing costs the phone a new scan of the code: asked first.
    function askUnpair(peerId, name) {
        confirm.ask("Unpair",
                    name + " and this PC will forget each other. To send files between them again, scan a new pairing code with the phone.",
                    "Unpair " + name + "?",
                    yes => {
                        if (yes)
                            dialog.unpair(peerId)
                    })
    }

    function unpair(peerId) {
        DeviceRows.unpair(peerId)
        if (DeviceRows.rows.length === 0)
            close()
    }

    ConfirmDialog {
        id: confirm
        objectName: "unpairConfirm"
    }

    RowLayout {
        focus: true
        spacing: 30
        Keys.onReturnPressed: dialog.close()
        Keys.onEnterPressed: dialog.close()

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
                    border.width: isChosen ? 1.5 : 1
                    border.color: isChosen ? Theme.lime : Theme.line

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
                                activeFocusOnTab: true
                                Accessible.role: Accessible.RadioButton
                                Accessible.name: row.modelData.name
                                Accessible.checkable: true
                                Accessible.checked: row.isChosen
                                Accessible.onPressAction: dialog.choose(row.modelData.peerId)
                                Keys.onReturnPressed: dialog.choose(row.modelData.peerId)
                                Keys.onEnterPressed: dialog.choose(row.modelData.peerId)
                                Keys.onSpacePressed: dialog.choose(row.modelData.peerId)
                                onClicked: dialog.choose(row.modelData.peerId)

                                FocusRing {
                                    radius: 12
                                }
                            }
                        }

                        // The chosen phone says so, not by its fill alone.
                        Rectangle {
                            objectName: "chosenMark"
                            visible: row.isChosen
                            implicitWidth: chosenText.implicitWidth + 16
                            implicitHeight: 22
                            radius: 11
                            color: Theme.lime

                            PlainText {
                                id: chosenText
                                anchors.centerIn: parent
                                text: "CHOSEN"
                                font: Theme.mono(10, 700, 1.2)
                                color: Theme.background
                            }
                        }

                        PlainText {
                            id: unpairButton
                            objectName: "unpair"
                            text: "Unpair"
                            font: Theme.display(14, 600)
                            color: Theme.flame
                            activeFocusOnTab: true
                            Accessible.role: Accessible.Button
                            Accessible.name: "Unpair " + row.modelData.name
                            Accessible.onPressAction: dialog.askUnpair(row.modelData.peerId, row.modelData.name)
                            Keys.onReturnPressed: dialog.askUnpair(row.modelData.peerId, row.modelData.name)
                            Keys.onEnterPressed: dialog.askUnpair(row.modelData.peerId, row.modelData.name)
                            Keys.onSpacePressed: dialog.askUnpair(row.modelData.peerId, row.modelData.name)

                            FocusRing {
                                margin: 5
                                radius: 8
                            }

                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -8
                                cursorShape: Qt.PointingHandCursor
                                onClicked: dialog.askUnpair(row.modelData.peerId, row.modelData.name)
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
