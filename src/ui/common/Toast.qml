import QtQuick
import Dorvo

// The theme's toast: a floating message that shows for a few seconds. `show(text)` puts it up.
Rectangle {
    id: toast

    property string text
    property int showFor: 3000

    implicitWidth: caption.implicitWidth + 36
    implicitHeight: caption.implicitHeight + 24
    radius: 14
    color: Theme.raised
    border.width: 1
    border.color: Theme.line
    opacity: 0
    visible: opacity > 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Behavior on opacity { NumberAnimation { duration: 200 } }

    function show(message) {
        toast.text = message
        toast.opacity = 1
        hideTimer.restart()
    }

    PlainText {
        id: caption
        anchors.centerIn: parent
        text: toast.text
        font: Theme.display(14, 500)
        color: Theme.text
    }

    Timer {
        id: hideTimer
        interval: toast.showFor
        onTriggered: toast.opacity = 0
    }
}
