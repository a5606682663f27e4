import QtQuick
import Dorvo

// A shared place on the home view of a library column: a tab in the place's colour with its
// mark, the name, and on this PC a remove button. Also the card that adds a folder. A control of
// the kit named by its name: Tab reaches it, Enter opens it.
Pressable {
    id: card

    property string mark
    property color tint: Theme.lime
    property bool removable: false
    property bool adding: false
    property bool hot: false
    signal tapped()
    signal removeRequested()

    ringRadius: 18
    ringMargin: 2
    implicitHeight: 64
    onActivated: card.tapped()

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: area.containsMouse ? Theme.raised : Theme.surface
        border.width: 1
        border.color: card.adding ? Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0.55) : Theme.line
    }

    Rectangle {
        id: tab
        x: 8
        y: 8
        width: 58
        height: card.height - 16
        radius: 10
        color: card.adding ? "transparent" : card.tint
        border.width: card.adding ? 1.5 : 0
        border.color: Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0.55)
        PlainText {
            anchors.centerIn: parent
            text: card.adding ? "+" : card.mark
            font: Theme.display(card.adding ? 24 : 15, 800, 0, 75)
            color: card.adding ? Theme.lime : Theme.background
        }
    }

    PlainText {
        anchors.left: tab.right
        anchors.leftMargin: 14
        anchors.right: remove.visible ? remove.left : parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: card.name
        elide: Text.ElideRight
        font: Theme.display(16, 600)
        color: Theme.text
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.activated()
    }

    IconButton {
        id: remove
        objectName: "removePlace"
        visible: card.removable
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        icon: "close"
        tip: "Stop sharing " + card.name
        size: 16
        onClicked: card.removeRequested()
    }

    // The outline of a drop target under an acceptable drag.
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        visible: card.hot
        border.width: 1.5
        border.color: Theme.lime
    }
}
