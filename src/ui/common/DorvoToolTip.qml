import QtQuick
import QtQuick.Controls.Basic
import Dorvo

// The theme's tooltip: raised fill, a 1-pixel line border, mono text.
ToolTip {
    id: tip

    delay: 500
    padding: 8
    topPadding: 5
    bottomPadding: 5

    contentItem: PlainText {
        text: tip.text
        font: Theme.mono(11)
        color: Theme.text
    }

    background: Rectangle {
        color: Theme.raised
        border.width: 1
        border.color: Theme.line
        radius: 8
    }
}
