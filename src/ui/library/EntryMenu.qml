import QtQuick
import QtQuick.Controls.Basic
import Dorvo

// The pane's context menu. Over an entry it offers the action bar's actions for the selection;
// over empty space, what can be done to the folder on show.
PaneMenu {
    id: menu

    required property var pane
    property bool overEntry: false

    readonly property var browser: menu.pane.browser
    readonly property int chosen: menu.overEntry ? menu.browser.selectionCount : 0
    readonly property bool inFolder: !menu.browser.atHome && !menu.browser.searching

    function first() {
        return menu.browser.selectedItems()[0]
    }

    function firstKey() {
        const entry = menu.first()
        return entry.r + "/" + entry.p
    }

    PaneMenuItem {
        objectName: "menuOpen"
        text: "Open"
        visible: menu.chosen === 1
        onTriggered: menu.browser.activate(menu.firstKey())
    }
    PaneMenuItem {
        objectName: "menuShowInFolder"
        text: "Show in folder"
        visible: menu.chosen === 1 && menu.browser.canShowInFolder()
        onTriggered: menu.browser.showInFolder(menu.firstKey())
    }
    PaneMenuItem {
        objectName: "menuSend"
        text: "Send to the other device"
        visible: menu.chosen > 0
        enabled: menu.pane.canSend
        onTriggered: menu.pane.sendRequested(menu.browser.selectedItems())
    }
    PaneMenuItem {
        objectName: "menuRename"
        text: "Rename"
        visible: menu.chosen === 1
        onTriggered: menu.pane.askRename(menu.first())
    }
    PaneMenuItem {
        objectName: "menuDelete"
        text: "Delete"
        danger: true
        visible: menu.chosen > 0
        onTriggered: menu.pane.askDelete(menu.browser.selectedItems())
    }
    PaneMenuItem {
        objectName: "menuNewFolder"
        text: "New folder"
        visible: menu.chosen === 0 && menu.inFolder
        onTriggered: menu.pane.askNewFolder()
    }
    PaneMenuItem {
        objectName: "menuRefresh"
        text: "Refresh"
        visible: menu.chosen === 0
        onTriggered: menu.browser.reloadAll()
    }
}
