pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// The pane's header: back, the device chip, the title over the status line or the trail of
// folders, the view switch, new folder and search.
Item {
    id: header
    required property var pane
    objectName: "paneHeader"
    Layout.fillWidth: true
    Layout.preferredHeight: 72

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 10

        CircleButton {
            objectName: "backButton"
            visible: header.pane.browser.searching || !header.pane.browser.atHome
            icon: "back"
            tip: "Back"
            onClicked: header.pane.browser.searching ? header.pane.browser.exitSearch() : header.pane.browser.back()
        }

        // The device chip.
        Rectangle {
            objectName: "deviceChip"
            Layout.maximumWidth: 140
            Layout.preferredWidth: chipRow.implicitWidth + 24
            Layout.preferredHeight: 36
            radius: 18
            color: header.pane.active ? Theme.lime : Theme.surface
            border.width: header.pane.active ? 0 : 1
            border.color: Theme.line
            RowLayout {
                id: chipRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6
                Glyph {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    name: header.pane.browser.local ? "computer" : "phone"
                    color: header.pane.active ? Theme.background : Theme.text
                }
                PlainText {
                    Layout.fillWidth: true
                    text: header.pane.browser.deviceName
                    elide: Text.ElideRight
                    font: Theme.display(13, 700)
                    color: header.pane.active ? Theme.background : Theme.text
                }
                Glyph {
                    Layout.preferredWidth: 14
                    Layout.preferredHeight: 14
                    name: "swap"
                    color: header.pane.active ? Theme.background : Theme.muted
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: header.pane.switchDevice()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainText {
                objectName: "paneTitle"
                Layout.fillWidth: true
                text: header.pane.browser.title
                elide: Text.ElideRight
                font: Theme.display(18, 700)
                color: Theme.text
            }
            // The status line at home, the crumbs elsewhere.
            Row {
                visible: header.pane.browser.atHome && !header.pane.browser.searching
                spacing: 6
                StatusDot {
                    visible: !header.pane.browser.local
                    anchors.verticalCenter: parent.verticalCenter
                    size: 6
                    online: header.pane.browser.live
                }
                PlainText {
                    objectName: "statusLine"
                    text: header.pane.browser.statusText
                    font: Theme.mono(11)
                    color: Theme.muted
                }
            }
            ListView {
                id: crumbList
                objectName: "crumbs"
                visible: !header.pane.browser.atHome || header.pane.browser.searching
                Layout.fillWidth: true
                Layout.preferredHeight: 16
                orientation: ListView.Horizontal
                clip: true
                interactive: crumbList.contentWidth > crumbList.width
                model: header.pane.browser.crumbs
                // A trail too long for the header keeps the folder shown in view (once
                // the view has laid its crumbs out).
                onContentWidthChanged: toTrailEnd.restart()
                onWidthChanged: toTrailEnd.restart()
                Timer {
                    id: toTrailEnd
                    interval: 0
                    onTriggered: crumbList.positionViewAtEnd()
                }
                delegate: PlainText {
                    id: crumb
                    required property int index
                    required property string modelData
                    readonly property bool last: crumb.index === header.pane.browser.crumbs.length - 1
                    text: (crumb.index > 0 ? "  /  " : "") + crumb.modelData
                    font: Theme.mono(11)
                    color: crumb.last ? Theme.lime : Theme.muted
                    MouseArea {
                        anchors.fill: parent
                        enabled: !crumb.last
                        onClicked: header.pane.browser.jump(crumb.index)
                    }
                }
            }
        }

        Row {
            objectName: "viewSwitch"
            visible: header.pane.browser.searching || !header.pane.browser.atHome
            spacing: 4
            Repeater {
                model: [["rows", "Rows"], ["tiles", "Tiles"], ["icons", "Icons"]]
                CircleButton {
                    id: viewButton
                    required property int index
                    required property var modelData
                    objectName: "view" + viewButton.modelData[1]
                    size: 34
                    icon: viewButton.modelData[0]
                    tip: viewButton.modelData[1]
                    highlighted: header.pane.browser.view === viewButton.index
                    onClicked: header.pane.browser.view = viewButton.index
                }
            }
        }

        CircleButton {
            objectName: "newFolderButton"
            visible: !header.pane.browser.atHome && !header.pane.browser.searching
            icon: "plus"
            tip: "New folder"
            onClicked: header.pane.askNewFolder()
        }

        CircleButton {
            objectName: "refreshButton"
            visible: !header.pane.browser.searching
            enabled: header.pane.browser.live
            icon: "refresh"
            tip: "Refresh"
            onClicked: header.pane.browser.reloadAll()
        }

        CircleButton {
            objectName: "searchButton"
            visible: !header.pane.browser.searching
            enabled: header.pane.browser.rootsLoaded
            icon: "search"
            tip: "Search"
            onClicked: header.pane.browser.startSearch()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: header.pane.active ? 2 : 1
        color: header.pane.active ? Theme.lime : Theme.line
    }
}
