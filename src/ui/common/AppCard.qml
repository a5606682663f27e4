import QtQuick
import QtQuick.Layouts
import Dorvo

// One app in the list of the maker's apps: its picture (or a coloured letter), name, tagline
// and an arrow; a click, Enter or Space runs `clicked`.
Rectangle {
    id: card

    property string name
    property string tagline
    property color tint: Theme.lime
    property string image: ""
    property string icon: ""
    property bool flat: false
    signal clicked()

    readonly property bool pictureShown: image !== "" && picture.status === Image.Ready

    implicitHeight: row.implicitHeight + 24
    radius: 18
    color: flat ? "transparent" : Theme.background
    border.width: 1
    border.color: Theme.line
    clip: true
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: name
    Accessible.description: tagline
    Accessible.focusable: true
    Accessible.onPressAction: card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()
    Keys.onSpacePressed: card.clicked()

    // Inside the card: it clips.
    FocusRing {
        margin: -1
        radius: card.radius
    }

    // The press ripple: a circle of the text colour growing from where the press began.
    Rectangle {
        id: ripple
        property real size
        width: size
        height: size
        radius: size / 2
        color: Theme.text
        opacity: area.pressed ? 0.08 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }

    NumberAnimation {
        id: grow
        target: ripple
        property: "size"
        from: 0
        to: card.width * 2.2
        duration: 450
        easing.type: Easing.OutCubic
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        anchors.rightMargin: 16
        spacing: 14

        Item {
            implicitWidth: 48
            implicitHeight: 48

            Image {
                id: picture
                anchors.fill: parent
                source: card.image
                visible: card.pictureShown
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                layer.enabled: visible
                layer.smooth: true
            }

            Rectangle {
                anchors.fill: parent
                visible: !card.pictureShown
                radius: 14
                color: Qt.rgba(card.tint.r, card.tint.g, card.tint.b, 0.16)

                Glyph {
                    anchors.centerIn: parent
                    visible: card.icon !== ""
                    width: 24
                    height: 24
                    name: card.icon
                    color: card.tint
                }

                PlainText {
                    anchors.centerIn: parent
                    visible: card.icon === ""
                    text: card.name.length > 0 ? Array.from(card.name)[0].toUpperCase() : ""
                    font: Theme.display(22, 800)
                    color: card.tint
                }
            }
        }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            PlainText {
                width: parent.width
                text: card.name
                font: Theme.display(16.5, 700)
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            PlainText {
                width: parent.width
                visible: card.tagline !== ""
                text: card.tagline
                font: Theme.display(13, 400)
                color: Theme.muted
                lineHeight: 1.25
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        Glyph {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 18
            implicitHeight: 18
            name: "arrow-ne"
            color: card.tint
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: mouse => {
            ripple.x = mouse.x
            ripple.y = mouse.y
            grow.restart()
        }
        onClicked: card.clicked()
    }
}
