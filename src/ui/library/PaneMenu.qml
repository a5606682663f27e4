import QtQuick
import QtQuick.Controls.Basic
import Dorvo

// The library's menus in the theme: a raised card with a line border and rows of display text.
// Items are PaneMenuItem; one that is not visible takes no room.
Menu {
    id: menu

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
