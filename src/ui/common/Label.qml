import QtQuick
import Dorvo

// A section heading: the text in capitals, spaced out.
Item {
    id: label

    property string text
    property color color: Theme.muted

    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight

    PlainText {
        id: caption
        text: label.text.toUpperCase()
        font: Theme.mono(11, 600, 1.6)
        color: label.color
    }
}
