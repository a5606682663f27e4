import QtQuick
import QtQuick.Layouts
import Dorvo

// Asks yes or no: a title, a text, a filled `flame` confirm button and "Keep it".
// `ask(button, text, title, done)` calls `done(true)` on the confirm button or Enter and
// `done(false)` when the dialog is left any other way.
ModalDialog {
    id: dialog

    property string title
    property string text
    property string button
    property var done: null

    function ask(button, text, title, done) {
        dialog.button = button
        dialog.text = text
        dialog.title = title
        dialog.done = done
        dialog.open()
    }

    function answer(yes) {
        const done = dialog.done
        dialog.done = null
        dialog.close()
        if (typeof done === "function")
            done(yes)
    }

    width: 420
    padding: 26
    onClosed: dialog.answer(false)

    background: Rectangle {
        radius: 22
        color: Theme.surface
        border.width: 1
        border.color: Theme.line
    }

    ColumnLayout {
        anchors.fill: parent
        focus: true
        spacing: 14
        Keys.onReturnPressed: dialog.answer(true)
        Keys.onEnterPressed: dialog.answer(true)

        PlainText {
            objectName: "confirmTitle"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText // names from outside
            wrapMode: Text.Wrap
            font: Theme.display(22, 700)
            color: Theme.text
        }

        PlainText {
            objectName: "confirmText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: dialog.text
            textFormat: Text.PlainText // names from outside
            wrapMode: Text.Wrap
            font: Theme.display(15, 400)
            color: Theme.muted
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            spacing: 10
            Pill {
                objectName: "confirmKeep"
                label: "Keep it"
                filled: false
                action: () => dialog.answer(false)
            }
            Pill {
                objectName: "confirmYes"
                label: dialog.button
                color: Theme.flame
                action: () => dialog.answer(true)
            }
        }
    }
}
