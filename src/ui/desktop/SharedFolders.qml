import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Dorvo

// What a paired phone may browse: the inbox first, always, then the shared folders (a missing
// one greyed until it is no longer shared), and a button that adds a folder.
ColumnLayout {
    id: list

    spacing: 8

    property string pickerProblem: ""

    component FolderRow: Rectangle {
        id: folderRow

        property string icon: "folder"
        property color iconColor: Theme.lime
        property string title
        property string path
        property bool removable: true
        signal removeRequested()

        Layout.fillWidth: true
        implicitHeight: Math.max(56, texts.implicitHeight + 20)
        color: Theme.background
        radius: 16
        border.width: 1
        border.color: Theme.line

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 14
            spacing: 12

            Glyph {
                implicitWidth: 20
                implicitHeight: 20
                name: folderRow.icon
                color: folderRow.iconColor
            }

            Column {
                id: texts
                Layout.fillWidth: true
                spacing: 2

                PlainText {
                    width: parent.width
                    text: folderRow.title
                    font: Theme.display(15, 650)
                    color: Theme.text
                    elide: Text.ElideRight
                }

                PlainText {
                    width: parent.width
                    text: folderRow.path
                    font: Theme.mono(10.5)
                    color: Theme.faint
                    elide: Text.ElideMiddle
                }
            }

            PlainText {
                visible: !folderRow.removable
                text: "ALWAYS FIRST"
                font: Theme.mono(10, 700, 1.2)
                color: Theme.lime
            }

            IconButton {
                objectName: "stopSharing"
                visible: folderRow.removable
                icon: "close"
                size: 18
                tip: "Stop sharing"
                name: "Stop sharing " + folderRow.title
                onClicked: folderRow.removeRequested()
            }
        }
    }

    FolderRow {
        objectName: "inboxRow"
        icon: "ticket"
        title: "Dorvo"
        path: SettingsView.inboxPath
        removable: false
    }

    Repeater {
        model: SettingsView.folderRows

        delegate: FolderRow {
            id: entry

            required property var modelData

            objectName: "folderRow"
            iconColor: entry.modelData.missing ? Theme.faint : Theme.lime
            title: entry.modelData.title
            path: (entry.modelData.missing ? "missing · " : "") + entry.modelData.path
            onRemoveRequested: Settings.removeFolder(entry.modelData.path)
        }
    }

    TextButton {
        objectName: "addFolder"
        Layout.topMargin: 2
        label: "Add a folder"
        icon: "plus"
        onClicked: list.pickerProblem = Pickers.open(picker)
    }

    // Why the chooser did not open, or why the folder chosen changed nothing, until the next try.
    PlainText {
        objectName: "pickerProblem"
        Layout.fillWidth: true
        visible: list.pickerProblem !== ""
        text: list.pickerProblem
        wrapMode: Text.Wrap
        font: Theme.mono(11)
        color: Theme.flame
    }

    FolderDialog {
        id: picker
        objectName: "folderPicker"
        title: "Share a folder with your phone"
        onAccepted: {
            if (!Settings.addFolder(SettingsView.localPath(picker.selectedFolder)))
                list.pickerProblem = SettingsView.sharedAlreadyText
        }
    }
}
