pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Dorvo

// The arrange bar of a folder: filter chips with their counts, then the sort button and its
// menu. 40 pixels high.
Item {
    id: bar

    property PaneState browser: null

    implicitHeight: 40

    RowLayout {
        anchors.fill: parent
        spacing: 8

        ListView {
            id: chips
            objectName: "chips"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            model: bar.browser ? bar.browser.chips : []
            // A chip picks one kind, as a radio button does; Tab reaches each.
            delegate: Pressable {
                id: chip
                required property var modelData
                readonly property bool chosen: bar.browser !== null && bar.browser.filter === chip.modelData.pick
                objectName: "chip" + chip.modelData.label
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                height: 30
                width: chipRow.implicitWidth + 24
                name: chip.modelData.label + " " + chip.modelData.count
                ringRadius: 17
                ringMargin: 2
                Accessible.role: Accessible.RadioButton
                Accessible.checkable: true
                Accessible.checked: chip.chosen
                onActivated: bar.browser.filter = chip.modelData.pick
                Rectangle {
                    anchors.fill: parent
                    radius: 15
                    color: chip.chosen ? Theme.lime : Theme.surface
                    border.width: chip.chosen ? 0 : 1
                    border.color: Theme.line
                }
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        visible: chip.modelData.pick !== 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: chip.modelData.color
                    }
                    PlainText {
                        text: chip.modelData.label + " " + chip.modelData.count
                        font: Theme.mono(11, 600)
                        color: chip.chosen ? Theme.background : Theme.text
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chip.activated()
                }
            }
        }

        // The order of the folder: the key it sorts by, the arrow its direction; a menu picks.
        Pressable {
            id: sortButton
            objectName: "sortButton"
            Layout.preferredHeight: 30
            Layout.preferredWidth: sortRow.implicitWidth + 22
            name: "Order: " + sortLabel.text + (bar.browser && bar.browser.ascending ? ", ascending" : ", descending")
            ringRadius: 17
            ringMargin: 2
            Accessible.role: Accessible.ButtonMenu
            onActivated: sortMenu.popup(sortButton, 0, sortButton.height + 4)
            Rectangle {
                anchors.fill: parent
                radius: 15
                color: sortArea.containsMouse ? Theme.raised : Theme.surface
                border.width: 1
                border.color: Theme.line
            }
            Row {
                id: sortRow
                anchors.centerIn: parent
                spacing: 6
                Glyph {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: bar.browser && bar.browser.ascending ? "arrow-up" : "arrow-down"
                    color: Theme.text
                }
                PlainText {
                    id: sortLabel
                    text: bar.browser ? bar.browser.sortLabel : ""
                    font: Theme.mono(11, 600)
                    color: Theme.text
                }
            }
            MouseArea {
                id: sortArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: sortButton.activated()
            }
            DorvoToolTip {
                visible: sortArea.containsMouse || sortButton.activeFocus && KeyFocus.shown
                text: "Order"
            }

            PaneMenu {
                id: sortMenu
                objectName: "sortMenu"
                implicitWidth: 160
                Repeater {
                    model: ["Name", "Date", "Size", "Type"]
                    PaneMenuItem {
                        id: sortItem
                        required property int index
                        required property string modelData
                        text: sortItem.modelData
                        checkable: true
                        checked: bar.browser !== null && bar.browser.sort === sortItem.index
                        onTriggered: bar.browser.chooseSort(sortItem.index)
                    }
                }
            }
        }
    }
}
