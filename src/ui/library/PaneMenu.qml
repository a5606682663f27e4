import QtQuick
import QtQuick.Controls.Basic
import Dorvo

// The library's menus in the theme: a raised card with a line border and rows of display text.
// Items are PaneMenuItem; one that is not visible takes no room. While it is open the window's
// shortcuts hold still, as under a dialog.
Menu {
    id: menu

    // Where the keys were before the menu opened: they go back there when it closes, unless a
    // row opened a dialog, which then has them.
    property Item focusBefore: null

    Component.onCompleted: DialogWatch.watch(menu)
    onAboutToShow: menu.focusBefore = menu.parent ? menu.parent.Window.activeFocusItem : null
    onClosed: {
        const before = menu.focusBefore
        menu.focusBefore = null
        if (before && before.visible && !DialogWatch.anyOpen)
            before.forceActiveFocus()
    }

    padding: 6
    implicitWidth: 220

    background: Rectangle {
        implicitWidth: 220
        radius: 14
        color: Theme.raised
        border.width: 1
        border.color: Theme.line
    }
}
