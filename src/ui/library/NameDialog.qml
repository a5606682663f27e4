import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dorvo

// Asks for a name: a title, a field holding the initial text with the focus, "Save" and
// "Cancel". `ask(title, initial, done, check, file)` calls `done` with the text as typed, or null
// when the dialog is left any other way. `check(text)` returns why a name cannot be used ("" when
// it can): the dialog stays open with the reason under the field. For a `file` the name is
// selected without its extension.
ModalDialog {
    id: dialog

    property string title
    property var done: null
    property var check: null
    property bool file: false
    property string problem

    function ask(title, initial, done, check, file) {
        dialog.title = title
        field.text = initial
        dialog.done = done
        dialog.check = check === undefined ? null : check
        dialog.file = file === true
        dialog.problem = ""
        dialog.open()
    }

    function submit() {
        const check = dialog.check
        const problem = typeof check === "function" ? check(field.text) : ""
        if (problem !== "") {
            dialog.problem = problem
            field.forceActiveFocus()
            return
        }
        dialog.answer(field.text)
    }

    function answer(text) {
        const done = dialog.done
        dialog.done = null
        dialog.close()
        if (typeof done === "function")
            done(text)
    }

    width: 380
    padding: 24
    firstFocus: field
    onOpened: {
        field.forceActiveFocus()
        const dot = field.text.lastIndexOf(".")
        if (dialog.file && dot > 0)
            field.select(0, dot)
        else
            field.selectAll()
    }
    onClosed: dialog.answer(null)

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
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: dialog.title
            font: Theme.display(22, 700)
            color: Theme.text
        }

        TextField {
            id: field
            objectName: "nameField"
            Accessible.name: dialog.title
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
            onAccepted: dialog.submit()
            onTextEdited: dialog.problem = ""
        }

        PlainText {
            objectName: "nameProblem"
            Layout.fillWidth: true
            Layout.topMargin: -8
            visible: dialog.problem !== ""
            text: dialog.problem
            wrapMode: Text.Wrap
            font: Theme.display(13, 500)
            color: Theme.flame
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
                action: () => dialog.submit()
            }
        }
    }
}
