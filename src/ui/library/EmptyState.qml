import QtQuick
import QtQuick.Layouts
import Dorvo

// A message in place of a list: a large title, an explanation in `muted`, and optionally a
// "Try again" pill.
Item {
    id: empty

    property string title
    property string text
    property var retry: null

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(empty.width - 40, 360)
        spacing: 10

        PlainText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.title
            wrapMode: Text.Wrap
            font: Theme.display(24, 700, 0, 90)
            color: Theme.text
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        PlainText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.text
            wrapMode: Text.Wrap
            font: Theme.display(14, 400)
            color: Theme.muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Pill {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 6
            visible: typeof empty.retry === "function"
            label: "Try again"
            action: empty.retry
        }
    }
}
