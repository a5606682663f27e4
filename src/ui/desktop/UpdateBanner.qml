import QtQuick
import QtQuick.Layouts
import Dorvo

// Under the title bar: a new release on offer, its download and installation as they run, or
// what went wrong. Opens and closes by its height.
Item {
    id: banner

    readonly property bool failed: Updater.phase === "failed"
    readonly property bool busy: Updater.phase === "downloading" || Updater.phase === "verifying"
                                 || Updater.phase === "launching"

    implicitHeight: Updater.showBanner ? strip.implicitHeight + 12 : 0
    clip: true

    Behavior on implicitHeight { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }

    Rectangle {
        id: strip
        objectName: "updateStrip"
        // Closed, its buttons are neither reached by Tab nor read out.
        visible: banner.height > 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        implicitHeight: column.implicitHeight + 24
        color: Theme.surface
        radius: 18
        border.width: 1
        border.color: banner.failed ? Qt.rgba(Theme.flame.r, Theme.flame.g, Theme.flame.b, 0.6)
                                    : Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0.45)

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Rectangle {
                    implicitWidth: tag.implicitWidth + 14
                    implicitHeight: tag.implicitHeight + 6
                    radius: 7
                    color: banner.failed ? Theme.flame : Theme.lime

                    PlainText {
                        id: tag
                        anchors.centerIn: parent
                        text: banner.failed ? "OOPS" : "NEW"
                        font: Theme.mono(11, 800, 1.4)
                        color: Theme.background
                    }
                }

                Column {
                    Layout.fillWidth: true
                    spacing: 2

                    PlainText {
                        objectName: "bannerMessage"
                        width: parent.width
                        text: banner.busy || banner.failed ? Updater.status : "Dorvo " + Updater.version + " is out"
                        font: Theme.display(15, 650)
                        color: banner.failed ? Theme.flame : Theme.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }

                    PlainText {
                        width: parent.width
                        visible: !banner.busy && !banner.failed && Updater.firstNote !== ""
                        text: Updater.firstNote
                        font: Theme.display(12.5, 400)
                        color: Theme.muted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }

                TextButton {
                    objectName: "later"
                    visible: !banner.busy
                    label: "Later"
                    color: Theme.muted
                    font: Theme.display(14, 600)
                    onClicked: Updater.snooze()
                }

                Pill {
                    objectName: "updateNow"
                    visible: !banner.busy
                    implicitHeight: 40
                    icon: Updater.canInstall ? "download" : "arrow-ne"
                    label: banner.failed ? "Try again" : Updater.canInstall ? "Update now" : "Get it"
                    action: () => Updater.install()
                }
            }

            Rectangle {
                objectName: "updateProgress"
                Layout.fillWidth: true
                visible: banner.busy
                implicitHeight: 4
                radius: 4
                color: Theme.line
                clip: true

                Rectangle {
                    visible: Updater.phase === "downloading"
                    width: parent.width * Updater.progress
                    height: parent.height
                    radius: 4
                    color: Theme.lime
                }

                // Verifying and launching take as long as they take: a segment runs across.
                Rectangle {
                    id: sweep
                    visible: Updater.phase !== "downloading"
                    width: parent.width * 0.3
                    height: parent.height
                    radius: 4
                    color: Theme.lime

                    NumberAnimation on x {
                        from: -sweep.width
                        to: sweep.parent.width
                        duration: 1200
                        loops: Animation.Infinite
                        running: sweep.visible && banner.busy
                    }
                }
            }
        }
    }
}
