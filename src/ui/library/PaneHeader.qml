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
            onClicked: {
                if (header.pane.browser.searching)
                    header.pane.browser.exitSearch()
                else
                    header.pane.browser.back()
                // Back at the places the button goes: the keys stay in the column.
                if (header.pane.browser.atHome && !header.pane.browser.searching)
                    header.pane.forceActiveFocus()
            }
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
            Pressable {
                anchors.fill: parent
                name: header.pane.browser.deviceName + ": switch device"
                ringRadius: 18
                clickable: true
                onActivated: header.pane.switchDevice()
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
                Accessible.role: Accessible.Heading
                Accessible.name: text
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
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: header.pane.browser.statusText
                    font: Theme.mono(11)
                    color: Theme.muted
                }
            }
            // The trail: the device and the folder on show, the middle left out ("…") when the
            // header is too narrow for all of it; a folder name too long for the room is elided.
            Item {
                id: trail
                objectName: "crumbs"
                visible: !header.pane.browser.atHome || header.pane.browser.searching
                Layout.fillWidth: true
                Layout.preferredHeight: 16
                clip: true

                readonly property string separator: "  /  "
                readonly property var crumbs: header.pane.browser.crumbs
                readonly property var fit: header.pane.browser.fitTrail(
                    trail.crumbs.map(name => metrics.advanceWidth(name)), metrics.advanceWidth(trail.separator),
                    metrics.advanceWidth("…"), trail.width)

                FontMetrics {
                    id: metrics
                    font: Theme.mono(11)
                }

                Row {
                    Repeater {
                        model: trail.fit.crumbs
                        PlainText {
                            id: crumb
                            required property int index
                            required property int modelData
                            readonly property bool gap: crumb.modelData < 0
                            readonly property bool last: crumb.modelData === trail.crumbs.length - 1
                            readonly property string lead: crumb.index > 0 ? trail.separator : ""
                            objectName: crumb.gap ? "trailGap" : "crumb" + crumb.modelData
                            text: crumb.lead + (crumb.gap ? "…" : trail.crumbs[crumb.modelData])
                            width: crumb.last ? Math.min(implicitWidth, metrics.advanceWidth(crumb.lead) + trail.fit.lastRoom)
                                              : implicitWidth
                            elide: Text.ElideRight
                            font: Theme.mono(11)
                            color: crumb.last ? Theme.lime : Theme.muted
                            Pressable {
                                anchors.fill: parent
                                enabled: !crumb.last && !crumb.gap
                                name: crumb.gap ? "" : "Go to " + trail.crumbs[crumb.modelData]
                                ringRadius: 4
                                ringMargin: 2
                                clickable: true
                                onActivated: header.pane.browser.jump(crumb.modelData)
                            }
                        }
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
