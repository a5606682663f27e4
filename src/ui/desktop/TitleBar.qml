import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Dorvo

// The window's own title bar: the wordmark on a drag area, the view toggle and the window buttons.
Item {
    id: bar

    property bool proView: false
    signal proViewPicked(bool pro)
    signal devicesRequested()
    signal settingsRequested()

    implicitHeight: 46

    function toggleMaximized() {
        const w = bar.Window.window
        if (w.visibility === Window.Maximized)
            w.showNormal()
        else
            w.showMaximized()
    }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 8
        spacing: 4

        Item {
            objectName: "dragArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Wordmark {
                x: 22
                size: 21
                anchors.verticalCenter: parent.verticalCenter
            }

            // Dragging moves the window; a double click maximises it or restores it, as on
            // every desktop. The move starts only once the pointer travels, so that the second
            // press of a double click stays with the window.
            MouseArea {
                objectName: "dragHandle"
                anchors.fill: parent
                property point grabbed
                property bool moving: false
                property bool manual: false
                onPressed: mouse => {
                    grabbed = Qt.point(mouse.x, mouse.y)
                    moving = false
                }
                onPositionChanged: mouse => {
                    if (!pressed)
                        return
                    const w = bar.Window.window
                    if (!moving) {
                        if (Math.abs(mouse.x - grabbed.x) < Qt.styleHints.startDragDistance
                                && Math.abs(mouse.y - grabbed.y) < Qt.styleHints.startDragDistance)
                            return
                        moving = true
                        // Where the system cannot move the window itself, it follows the pointer.
                        manual = !w.startSystemMove()
                    }
                    if (manual) {
                        w.x += mouse.x - grabbed.x
                        w.y += mouse.y - grabbed.y
                    }
                }
                onDoubleClicked: bar.toggleMaximized()
            }
        }

        ModeSwitch {
            objectName: "modeSwitch"
            proView: bar.proView
            onPicked: pro => bar.proViewPicked(pro)
        }

        Item { implicitWidth: 10 }

        WindowButton {
            objectName: "devicesButton"
            icon: "devices"
            tip: "Devices"
            onClicked: bar.devicesRequested()
        }

        WindowButton {
            objectName: "settingsButton"
            icon: "gear"
            tip: "Settings"
            onClicked: bar.settingsRequested()
        }

        Rectangle {
            implicitWidth: 1
            implicitHeight: 16
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            color: Theme.line
        }

        WindowButton {
            objectName: "minimise"
            icon: "minus"
            tip: "Minimise"
            onClicked: bar.Window.window.showMinimized()
        }

        WindowButton {
            objectName: "maximise"
            icon: "square"
            tip: bar.Window.visibility === Window.Maximized ? "Restore" : "Maximise"
            onClicked: bar.toggleMaximized()
        }

        WindowButton {
            objectName: "close"
            icon: "cross"
            tip: "Close"
            danger: true
            onClicked: WindowActions.close(bar.Window.window)
        }
    }
}
