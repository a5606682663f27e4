pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// One column of the library: a file browser for this PC ("" as `peerId`) or a paired phone.
// The header with the trail, the carry banner, the places, a folder in rows, tiles or icons, or
// search results, and the action bar for a selection. Drags that start here and drops onto its
// folders are reported to the library home through the signals.
Item {
    id: pane

    // In.
    property string peerId
    property int reload: 0
    property bool active: false
    property bool armed: false
    property bool carrySend: false
    property int carryCount: 0
    property bool canSend: false
    // Why sending is dimmed, in words the user reads on hover.
    property string whyNoSend
    // Window-sized layers of the home for the drag image and the hover card.
    property Item dragLayer: pane
    property Item overlayLayer: pane

    // Out.
    signal dropped(var payload, string root, string path, point at, string label)
    signal dragHovered(point at)
    signal dragEnded()
    signal switchDevice()
    signal landed(string root, string path, string label)
    signal cancelCarry()
    signal sendRequested(var items)
    signal moveRequested(var items)
    signal copyRequested(var items)
    // Files from another program dropped on a phone's column, for its folder (root, path), or for
    // its inbox ("" as root) over the places or search results.
    signal filesDropped(var urls, string root, string path, string label)
    signal toast(string text)

    readonly property PaneState browser: PaneState {
        peerId: pane.peerId
        reload: pane.reload
        onToast: text => pane.toast(text)
        onPeekEnded: pane.endPeek()
    }
    readonly property bool selecting: pane.browser.selectionCount > 0
    // root + "/" + path of the folder under an acceptable drag.
    property string dropHighlight: ""

    clip: true
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: pane.browser.deviceName
    Accessible.focusable: true
    Accessible.focused: pane.activeFocus

    // ---- Keyboard ----

    // Whether keys typed now reach this pane: it has the focus, or its search field does.
    readonly property bool keyboardHere: pane.activeFocus || search.fieldFocused
    readonly property EntryBrowser shownEntries: pane.browser.searching ? search.entries : folder.entries

    // A click among the entries brings the keys to them, out of the search field too.
    function takeKeyboard() {
        if (!pane.activeFocus)
            pane.forceActiveFocus(Qt.MouseFocusReason)
    }

    Keys.onPressed: event => {
        const action = pane.browser.pressKey(event.key, event.modifiers, event.text, pane.shownEntries.columns)
        if (action === "")
            return
        event.accepted = true
        if (action === "askDelete")
            pane.askDelete(pane.browser.selectedItems())
        else if (action === "rename")
            pane.askRename(pane.browser.selectedItems()[0])
        else if (action === "menu")
            pane.openMenuAtCurrent()
    }

    // ---- The context menu ----

    // Opens the menu at `at` in `item`: for the selection over an entry, for the folder on show
    // over empty space.
    function openMenu(item, at, overEntry) {
        pane.endPeek()
        entryMenu.overEntry = overEntry && pane.selecting
        entryMenu.popup(item, at.x, at.y)
    }

    function openMenuAtCurrent() {
        const cell = pane.shownEntries.cellAt(pane.browser.currentRow)
        if (cell)
            pane.openMenu(cell, Qt.point(24, cell.height / 2), true)
        else
            pane.openMenu(pane, Qt.point(pane.width / 2, pane.height / 3), true)
    }

    EntryMenu {
        id: entryMenu
        objectName: "entryMenu"
        pane: pane
    }

    // ---- Dragging out ----

    function beginDrag(cell, grab) {
        const items = pane.browser.dragItems(cell.key)
        if (items.length === 0)
            return
        pane.endPeek()
        const ticket = pane.selecting
        ghost.ticket = ticket
        ghost.count = items.length
        ghost.width = ticket ? 240 : cell.view === 0 ? 260 : 140
        ghost.height = ticket ? 64 : cell.view === 0 ? cell.height + 8 : 156
        ghost.sourceCell = cell
        const gx = grab.x / cell.width * ghost.width
        const gy = grab.y / cell.height * ghost.height
        ghost.Drag.hotSpot.x = Math.max(0.3 * ghost.width, Math.min(0.7 * ghost.width, gx))
        ghost.Drag.hotSpot.y = Math.max(0.2 * ghost.height, Math.min(0.8 * ghost.height, gy))
        ghost.payload = { source: pane.browser.peerId, items: items }
        cell.dragging = true
        const at = cell.mapToItem(pane.dragLayer, grab.x, grab.y)
        ghost.x = at.x - ghost.Drag.hotSpot.x
        ghost.y = at.y - ghost.Drag.hotSpot.y
        ghost.active = true
    }

    function moveDrag(inWindow) {
        if (!ghost.active)
            return
        const at = pane.dragLayer.mapFromItem(null, inWindow.x, inWindow.y)
        ghost.x = at.x - ghost.Drag.hotSpot.x
        ghost.y = at.y - ghost.Drag.hotSpot.y
        pane.dragHovered(inWindow)
    }

    function endDrag() {
        if (!ghost.active)
            return
        ghost.Drag.drop()
        ghost.active = false
        if (ghost.sourceCell)
            ghost.sourceCell.dragging = false
        ghost.sourceCell = null
        pane.dragEnded()
    }

    // ---- Dropping in ----

    function enterDrop(drag, root, path) {
        const payload = drag.source ? drag.source.payload : undefined
        if (!payload || pane.browser.alreadyThere(payload.items, root, path)) {
            drag.accepted = false
            return
        }
        pane.dropHighlight = root + "/" + path
    }

    function leaveDrop(root, path) {
        if (pane.dropHighlight === root + "/" + path)
            pane.dropHighlight = ""
    }

    function dropInto(drop, root, path) {
        pane.dropHighlight = ""
        const payload = drop.source ? drop.source.payload : undefined
        if (!payload || pane.browser.alreadyThere(payload.items, root, path))
            return
        drop.accept()
        const at = pane.dragLayer.mapToItem(null, ghost.x + ghost.Drag.hotSpot.x, ghost.y + ghost.Drag.hotSpot.y)
        pane.dropped(payload, root, path, at, pane.browser.folderLabel(root, path))
    }

    // ---- Hover cards ----

    function armPeek(cell, at) {
        peek.arm(cell, at)
    }

    function movePeek(at) {
        peek.move(at)
    }

    function disarmPeek(key) {
        peek.disarm(key)
    }

    function endPeek() {
        peek.end()
    }

    HoverPeek {
        id: peek
        pane: pane
        blocked: ghost.active
    }

    // ---- Actions ----

    function askDelete(items) {
        if (items.length === 0)
            return
        const words = pane.browser.deleteWording(items)
        confirm.ask(words.button, words.text, words.title, yes => {
            pane.forceActiveFocus()
            if (yes)
                pane.browser.deleteItems(items)
        })
    }

    function askRename(item) {
        names.ask("Rename", item.n, answer => {
            pane.forceActiveFocus()
            if (answer !== null)
                pane.browser.rename(item, answer)
        }, name => pane.browser.nameProblem(name), !item.d)
    }

    function askNewFolder() {
        if (pane.browser.atHome)
            return
        names.ask("New folder", "", answer => {
            pane.forceActiveFocus()
            if (answer !== null)
                pane.browser.newFolder(answer)
        }, name => pane.browser.nameProblem(name), false)
    }

    NameDialog { id: names; objectName: "nameDialog" }
    ConfirmDialog { id: confirm; objectName: "confirmDialog" }

    // ---- Layout ----

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PaneHeader { pane: pane }

        CarryBanner { pane: pane }

        // The body.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            EmptyState {
                visible: !pane.browser.peerOnline
                anchors.fill: parent
                title: pane.browser.deviceName + " is away"
                text: "Files show up again when you are on the same Wi-Fi."
            }

            EmptyState {
                visible: pane.browser.peerOnline && !pane.browser.live
                anchors.fill: parent
                title: "Browsing is off"
                text: "Turn on phone browsing in Dorvo on " + pane.browser.deviceName + "."
            }

            PlacesBody { pane: pane }

            FolderBody {
                id: folder
                pane: pane
            }

            SearchBody {
                id: search
                pane: pane
            }
        }

        ActionBar { pane: pane }
    }

    // Files and folders dragged in from other programs: copied into the folder on show of this
    // PC, sent to a phone.
    DropArea {
        objectName: "externalDrop"
        anchors.fill: parent
        z: -1
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!drag.hasUrls || drag.source)
                drag.accepted = false
        }
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            if (pane.browser.local) {
                pane.browser.importExternal(drop.urls)
                return
            }
            const inFolder = !pane.browser.atHome && !pane.browser.searching
            pane.filesDropped(drop.urls, inFolder ? pane.browser.hereRoot : "", inFolder ? pane.browser.herePath : "",
                              inFolder ? pane.browser.hereTitle : "")
        }
    }


    // The column's own ring while it has the keys and no cell stands under the keyboard (after
    // Tab, at the places): the person sees where the keys went.
    FocusRing {
        margin: -3
        radius: 14
        visible: KeyFocus.shown && pane.activeFocus && (pane.browser.currentRow < 0 || pane.browser.atHome && !pane.browser.searching)
    }

    DragGhost {
        id: ghost
        pane: pane
    }

    Component.onDestruction: pane.endPeek()
}
