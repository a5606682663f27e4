pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// Shown while entries are being carried: where they will land, "Here", and cancel.
Rectangle {
    id: banner
    required property var pane
    objectName: "carryBanner"
    visible: banner.pane.armed
    Layout.fillWidth: true
    Layout.preferredHeight: 52
    Layout.margins: 10
    radius: 14
    color: Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0.12)
    border.width: 1
    border.color: Theme.lime
    readonly property bool inFolder: !banner.pane.browser.atHome && !banner.pane.browser.searching
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 10
        PlainText {
            objectName: "bannerText"
            Layout.fillWidth: true
            text: banner.inFolder ? (banner.pane.carrySend ? "Send" : "Put") + " " + banner.pane.carryCount + " here"
                                         : "Open the folder you want"
            font: Theme.display(15, 600)
            color: Theme.text
        }
        Pill {
            objectName: "landHere"
            visible: banner.inFolder
            implicitHeight: 36
            label: "Here"
            action: () => banner.pane.landed(banner.pane.browser.hereRoot, banner.pane.browser.herePath, banner.pane.browser.hereTitle)
        }
        CircleButton {
            size: 32
            icon: "close"
            tip: "Cancel"
            onClicked: banner.pane.cancelCarry()
        }
    }
}
