import QtQuick
import Dorvo

// "dorvo" with the small turned lime bar after it.
Item {
    id: mark

    property real size: 21

    implicitWidth: word.implicitWidth + 0.08 * size + 0.32 * size
    implicitHeight: word.implicitHeight

    PlainText {
        id: word
        text: "dorvo"
        font: Theme.display(mark.size, 800, -0.6, 82)
        color: Theme.text
        lineHeight: 1.0
    }

    Rectangle {
        x: word.implicitWidth + 0.08 * mark.size
        y: 0.02 * mark.size
        width: 0.32 * mark.size
        height: 0.18 * mark.size
        radius: height / 2
        color: Theme.lime
        rotation: -0.5 * 180 / Math.PI
    }
}
