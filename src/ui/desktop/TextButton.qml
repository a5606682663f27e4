import QtQuick
import Dorvo

// A word that acts on a click: lime, with an optional glyph before it.
Pressable {
    id: button

    property string label
    property string icon: ""
    property color color: Theme.lime
    property font font: Theme.display(14, 650)
    signal clicked()

    name: label
    ringRadius: 8
    ringMargin: 4
    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(row.implicitHeight, 28)
    onActivated: button.clicked()

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Glyph {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: button.icon
            color: button.color
        }

        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font: button.font
            color: button.color
            opacity: area.pressed ? 0.6 : 1
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -6
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }
}
