import QtQuick
import Dorvo

// The start-up screen: the wordmark on the glowing backdrop, with a progress bar and a caption
// while starting, or the failure's text.
Item {
    id: splash

    property string failure: ""
    readonly property bool starting: failure === ""

    Backdrop {
        anchors.fill: parent
        glowAt: Qt.point(0, 0)
        glowColor: Theme.lime
        glowStrength: 0.1
    }

    Column {
        anchors.centerIn: parent
        spacing: 26

        Wordmark {
            size: 54
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Rectangle {
            id: track
            visible: splash.starting
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120
            height: 3
            radius: 1.5
            color: Theme.line
            clip: true

            Rectangle {
                id: bar
                width: 44
                height: parent.height
                radius: 1.5
                color: Theme.lime

                SequentialAnimation on x {
                    running: track.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: -44; to: 120; duration: 1100; easing.type: Easing.InOutQuad }
                }
            }
        }

        PlainText {
            visible: splash.starting
            anchors.horizontalCenter: parent.horizontalCenter
            text: "warming up \u00b7 first launch mints this device's key"
            font: Theme.mono(11)
            color: Theme.muted
        }

        PlainText {
            visible: !splash.starting
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, splash.width - 64)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: splash.failure
            font: Theme.mono(12)
            color: Theme.flame
        }
    }
}
