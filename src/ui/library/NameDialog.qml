import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvo

// Asks for a name: a title, a field holding the initial text with the focus, "Save" and
// "Cancel". `ask(title, initial, done)` calls `done` with the text as typed, or null when the
// dialog is left any other way.
Popup {
    id: dialog

    property string title
    property var done: null

    function ask(title, initial, done) {
        dialog.title = title
        field.text = initial
        dialog.done = done
        dialog.open()
    }

    function answer(text) {
        const done = dialog.done
        dialog.done = null
        dialog.close()
        if (typeof done === "function")
            done(text)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 380
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: {
        field.forceActiveFocus()
        field.selectAll()
    }
    onClosed: dialog.answer(null)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    background: Rectangle {
        radius: 22
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 18

        PlainText {
            objectName: "nameTitle"
            text: dialog.title
            font: Theme.display(22, 700)
            color: Theme.text
        }

        TextField {
            id: field
            objectName: "nameField"
            Layout.fillWidth: true
            font: Theme.display(15, 500)
            color: Theme.text
            selectionColor: Theme.lime
            selectedTextColor: Theme.background
            leftPadding: 14
            background: Rectangle {
                implicitHeight: 44
                radius: 12
                color: Theme.background
                border.width: 1
                border.color: field.activeFocus ? Theme.lime : Theme.line
            }
            onAccepted: dialog.answer(field.text)
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 10
            Pill {
                objectName: "nameCancel"
                label: "Cancel"
                filled: false
                action: () => dialog.answer(null)
            }
            Pill {
                objectName: "nameSave"
                label: "Save"
                action: () => dialog.answer(field.text)
            }
        }
    }
}
