import QtQuick
import QtQuick.Layouts
import Dorvo

// The right of the home screen: what is moving now, then what landed (the newest 40), or an
// empty slot when there is neither.
Rectangle {
    id: panel

    required property HomeActions actions

    color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.9)
    border.width: 1
    border.color: Theme.line
    radius: 28

    ShownRows {
        id: activeRows
        source: TransfersModel
        whenRole: "active"
    }

    ShownRows {
        id: landedRows
        source: LandedModel
        limit: 40
    }

    // Keeps "5m ago" current while the panel shows.
    Timer {
        id: agoTimer
        property int ticks: 0
        interval: 30000
        repeat: true
        running: panel.visible
        onTriggered: agoTimer.ticks += 1
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 22
        anchors.bottomMargin: 0
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            PlainText {
                text: "Landed"
                font: Theme.display(30, 800, 0, 80)
                color: Theme.text
            }

            Rectangle {
                objectName: "landedChip"
                property alias text: chipText.text
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: chipText.implicitWidth + 16
                implicitHeight: chipText.implicitHeight + 6
                radius: height / 2
                color: Theme.raised
                border.width: 1
                border.color: Theme.line

                PlainText {
                    id: chipText
                    anchors.centerIn: parent
                    text: panel.actions.landedCount
                    font: Theme.mono(12, 700)
                    color: Theme.text
                }
            }

            Item { Layout.fillWidth: true }

            IconButton {
                objectName: "openInbox"
                icon: "folder"
                tip: "Open inbox folder"
                onClicked: panel.actions.openInbox()
            }

            IconButton {
                objectName: "clearList"
                icon: "sweep"
                tip: "Clear list"
                onClicked: panel.actions.clearLanded()
            }
        }

        PlainText {
            objectName: "inboxPath"
            Layout.fillWidth: true
            Layout.topMargin: 2
            text: panel.actions.inboxPath
            font: Theme.mono(10.5)
            color: Theme.faint
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 16

            Flickable {
                id: list
                objectName: "panelList"
                anchors.fill: parent
                visible: activeRows.count > 0 || landedRows.count > 0
                contentWidth: width
                contentHeight: tickets.implicitHeight + 22
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: tickets
                    width: list.width
                    spacing: 10

                    // qmllint disable unqualified
                    Repeater {
                        objectName: "activeTickets"
                        model: activeRows
                        delegate: ActiveTicket {
                            width: tickets.width
                            actions: panel.actions
                        }
                    }

                    Repeater {
                        objectName: "landedTickets"
                        model: landedRows
                        delegate: DropIn {
                            id: entrance
                            required property var model
                            width: tickets.width
                            height: 74
                            from: Qt.point(0, -36)

                            LandedTicket {
                                width: entrance.width
                                actions: panel.actions
                                model: entrance.model
                                clock: agoTimer.ticks
                            }
                        }
                    }
                    // qmllint enable unqualified
                }
            }

            Column {
                objectName: "emptyPanel"
                visible: !list.visible
                width: parent.width
                spacing: 18

                TicketSlot {
                    width: parent.width
                    height: 74

                    PlainText {
                        text: "nothing yet"
                        font: Theme.mono(12)
                        color: Theme.faint
                    }
                }

                PlainText {
                    width: parent.width
                    text: "Drop files on this window to send them,\nor dorvo them from your phone."
                    font: Theme.display(14.5, 400)
                    color: Theme.muted
                    lineHeight: 1.4
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
}
