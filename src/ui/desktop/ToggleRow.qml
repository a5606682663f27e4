import QtQuick
import QtQuick.Layouts
import Dorvo

// One setting with a switch. Enabled exactly when it has a change action; a disabled row is
// dimmed and its switch shows off. The row is the control: a click anywhere on it, Enter or
// Space flips the setting, and it reads as a check box named by its title.
Pressable {
    id: row

    property string title
    property string description
    property bool value: false
    property var action: null
    property bool indented: false
    readonly property bool live: typeof action === "function"

    name: title
    enabled: live
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value && live
    Accessible.description: description
    ringRadius: 12
    ringMargin: 8
    implicitHeight: Math.max(content.implicitHeight, 34)
    opacity: live ? 1 : 0.38
    onActivated: {
        const run = row.action
        run(!row.value)
    }

    Behavior on opacity { NumberAnimation { duration: 220 } }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: row.indented ? 22 : 0
        spacing: 0

        Rectangle {
            visible: row.indented
            implicitWidth: 2
            implicitHeight: 34
            color: Theme.line
        }

        Item { visible: row.indented; implicitWidth: 16 }

        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 3

            PlainText {
                width: parent.width
                text: row.title
                font: Theme.display(17, 650)
                color: Theme.text
                elide: Text.ElideRight
            }

            PlainText {
                objectName: "description"
                width: parent.width
                text: row.description
                font: Theme.display(13.5, 400)
                color: Theme.muted
                lineHeight: 1.3
                wrapMode: Text.WordWrap
            }
        }

        Item { implicitWidth: 20 }

        DorvoSwitch {
            objectName: "switch"
            // The row is the control; the switch only shows its state.
            activeFocusOnTab: false
            Accessible.ignored: true
            Layout.alignment: Qt.AlignVCenter
            value: row.value && row.live
            action: row.action
        }
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        cursorShape: row.live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.activated()
    }
}
