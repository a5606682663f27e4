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

            MouseArea {
                anchors.fill: parent
                property point grabbed
                property bool manual: false
                onPressed: mouse => {
                    // Where the system cannot move the window itself, it follows the pointer.
                    manual = !bar.Window.window.startSystemMove()
                    grabbed = Qt.point(mouse.x, mouse.y)
                }
                onPositionChanged: mouse => {
                    if (!manual)
                        return
                    const w = bar.Window.window
                    w.x += mouse.x - grabbed.x
                    w.y += mouse.y - grabbed.y
                }
            }
        }

        ModeSwitch {
            proView: bar.proView
            onPicked: pro => bar.proViewPicked(pro)
        }

        Item { implicitWidth: 10 }

        WindowButton {
            icon: "devices"
            tip: "Devices"
            onClicked: bar.devicesRequested()
        }

        WindowButton {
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
            icon: "minus"
            onClicked: bar.Window.window.showMinimized()
        }

        WindowButton {
            icon: "square"
            onClicked: {
                const w = bar.Window.window
                if (w.visibility === Window.Maximized)
                    w.showNormal()
                else
                    w.showMaximized()
            }
        }

        WindowButton {
            icon: "cross"
            danger: true
            onClicked: bar.Window.window.close()
        }
    }
}
