import QtQuick
import QtQuick.Layouts
import Dorvo

// A file as a ticket: a stub in the kind's colour with the extension, a body with the name and a
// caption, notches and a tear line between them. Every proportion follows from the height. The
// card is painted in one piece clipped to the outline; the texts lie within its margins.
Item {
    id: ticket

    property string fileName
    property real fileSize: 0
    property string caption: ""
    property var progress: undefined
    property bool lifted: false
    property Component action: null

    readonly property real stubWidth: 0.78 * height
    readonly property bool compact: height < 90
    readonly property color stubColor: Theme.kindColor(fileName)
    readonly property bool hasProgress: typeof progress === "number" && !isNaN(progress)
    // How far the shadow reaches beyond the card on every side.
    readonly property real shadowReach: shadow.reach

    implicitHeight: 74
    implicitWidth: 300

    TicketShadow {
        id: shadow
        x: -reach
        y: -reach
        width: ticket.width + 2 * reach
        height: ticket.height + 2 * reach
        stubWidth: ticket.stubWidth
        lifted: ticket.lifted
    }

    TicketCard {
        anchors.fill: parent
        stubWidth: ticket.stubWidth
        stubColor: ticket.stubColor
        bodyColor: Theme.raised
        progress: ticket.hasProgress ? ticket.progress : -1
    }

    PlainText {
        objectName: "stubLabel"
        x: 8
        y: 8
        width: ticket.stubWidth - 16
        height: ticket.height - 16
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: Theme.extOf(ticket.fileName)
        font: Theme.display(ticket.compact ? 20 : 30, 800, 0, 75)
        fontSizeMode: Text.Fit
        minimumPixelSize: 4
        lineHeight: 1.0
        color: Theme.background
    }

    RowLayout {
        x: ticket.stubWidth + (ticket.compact ? 10 : 18)
        y: ticket.compact ? 2 : 14
        width: ticket.width - x - (ticket.compact ? 8 : 14)
        height: ticket.height - y - (ticket.compact ? 2 : 14)
        spacing: 8

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: ticket.compact ? 1 : 6

            PlainText {
                width: parent.width
                text: ticket.fileName
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.display(ticket.compact ? 13 : 17, 600)
                color: Theme.text
                lineHeight: 1.0
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: ticket.compact ? 2 : 4
                elide: Text.ElideRight
            }

            PlainText {
                width: parent.width
                text: ticket.caption !== "" ? ticket.caption : Theme.formatBytes(ticket.fileSize)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.mono(ticket.compact ? 10 : 12, 500, 0.4)
                color: Theme.muted
                lineHeight: 1.0
                elide: Text.ElideRight
            }
        }

        Loader {
            Layout.alignment: Qt.AlignVCenter
            active: ticket.action !== null
            sourceComponent: ticket.action
        }
    }
}
