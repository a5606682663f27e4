import QtQuick
import QtQuick.Controls
import Dorvo

// A dialog over the window behind the 70 % scrim. It takes the keyboard's focus when it opens and
// gives it back where it was when it closes; Tab stays inside while it is open (a popup fences
// the focus chain) and Escape closes it. Its content item takes `focus: true` and answers Enter
// (a popup is no item and cannot hold key handlers itself). While it is open the window's
// shortcuts hold still (DialogWatch).
Popup {
    id: dialog

    // Where the focus was before the dialog opened.
    property Item focusBefore: null
    // Where the focus starts each time the dialog opens, not where it was when it last closed.
    property Item firstFocus: contentChildren.length > 0 ? contentChildren[0] : null

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.7) }

    Component.onCompleted: DialogWatch.watch(dialog)
    onAboutToShow: {
        focusBefore = parent ? parent.Window.activeFocusItem : null
        if (firstFocus)
            firstFocus.focus = true
    }
    onClosed: {
        const before = focusBefore
        focusBefore = null
        if (before && before.visible)
            before.forceActiveFocus()
    }
}
