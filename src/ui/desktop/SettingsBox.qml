import QtQuick
import QtQuick.Layouts
import Dorvo

// A row in a box: a picture or an icon, a title over a caption, an action at the right.
Rectangle {
    id: box

    property string title
    property string caption
    property string icon: ""
    property color iconColor: Theme.lime
    property color captionColor: Theme.faint
    property Component picture: null
    property Component action: null

    implicitHeight: row.implicitHeight + 28
    color: Theme.background
    radius: 16
    border.width: 1
    border.color: Theme.line

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 16
        spacing: 0

        Loader {
            Layout.alignment: Qt.AlignVCenter
            active: box.picture !== null
            visible: active
            sourceComponent: box.picture
        }

        Glyph {
            Layout.alignment: Qt.AlignVCenter
            visible: box.picture === null
            implicitWidth: 18
            implicitHeight: 18
            name: box.icon
            color: box.iconColor
        }

        Item { implicitWidth: box.picture !== null ? 14 : 10 }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            PlainText {
                width: parent.width
                text: box.title
                font: Theme.display(15, 650)
                color: Theme.text
                elide: Text.ElideRight
            }

            PlainText {
                objectName: "caption"
                width: parent.width
                text: box.caption
                font: Theme.mono(11)
                color: box.captionColor
                lineHeight: 1.3
                wrapMode: Text.WordWrap
            }
        }

        Item { implicitWidth: 12 }

        Loader {
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: box.action
        }
    }
}
