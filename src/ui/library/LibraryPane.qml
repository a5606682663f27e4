pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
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

    property string peekKey: ""
    property string pendingPeek: ""
    property int peekToken: 0
    property bool peekReady: false
    property point pointer: Qt.point(0, 0)
    property var peekData: null

    function canPeek(cell) {
        return pane.browser.view !== 0 || cell.peekable
    }

    function armPeek(cell, at) {
        pane.pointer = at
        if (ghost.active || !pane.canPeek(cell) || pane.peekKey === cell.key)
            return
        if (pane.peekKey !== "") {
            card.visible = false
            pane.peekKey = ""
        }
        if (hoverTimer.running && pane.pendingPeek === cell.key)
            return
        hoverTimer.stop()
        pane.peekToken += 1
        hoverTimer.token = pane.peekToken
        hoverTimer.key = cell.key
        pane.pendingPeek = cell.key
        pane.peekReady = false
        const wantsPicture = pane.browser.view === 0 && cell.picture !== ""
        pane.peekData = { entry: pane.browser.entryOf(cell.key), location: cell.location,
                          picture: wantsPicture ? cell.picture : "", token: pane.peekToken, key: cell.key }
        peekLoader.source = ""
        if (wantsPicture)
            peekLoader.source = cell.picture
        else
            pane.peekReady = true
        hoverTimer.start()
    }

    function movePeek(at) {
        pane.pointer = at
    }

    function disarmPeek(key) {
        const wasPending = pane.pendingPeek === key
        if (hoverTimer.running && hoverTimer.key === key) {
            hoverTimer.stop()
            pane.pendingPeek = ""
        }
        if (wasPending || pane.peekKey === key) {
            pane.peekToken += 1
            peekLoader.source = ""
            pane.peekReady = false
        }
        if (pane.peekKey === key) {
            pane.peekKey = ""
            card.visible = false
        }
    }

    function endPeek() {
        hoverTimer.stop()
        pane.pendingPeek = ""
        pane.peekKey = ""
        pane.peekToken += 1
        peekLoader.source = ""
        pane.peekReady = false
        card.visible = false
    }

    function revealPeek() {
        if (!pane.peekData || pane.peekData.token !== pane.peekToken || pane.peekKey !== pane.peekData.key || card.visible)
            return
        card.entry = pane.peekData.entry
        card.location = pane.peekData.location
        card.pictureCard = pane.browser.view === 0
        card.source = peekLoader.status === Image.Ready ? pane.peekData.picture : ""
        card.visible = true
    }

    Timer {
        id: hoverTimer
        property int token: 0
        property string key
        interval: 2000
        onTriggered: {
            if (hoverTimer.token !== pane.peekToken)
                return
            pane.pendingPeek = ""
            pane.peekKey = hoverTimer.key
            if (pane.peekReady)
                pane.revealPeek()
        }
    }

    // Fetches the hover card's picture before the card shows.
    Image {
        id: peekLoader
        visible: false
        asynchronous: true
        cache: false
        onStatusChanged: {
            if (peekLoader.status !== Image.Ready && peekLoader.status !== Image.Error)
                return
            pane.peekReady = true
            if (pane.peekKey !== "" && pane.peekData && pane.peekKey === pane.peekData.key)
                pane.revealPeek()
        }
    }

    PeekCard {
        id: card
        objectName: "peekCard" + (pane.peerId === "" ? "Local" : "Peer")
        parent: pane.overlayLayer
        visible: false
        z: 900
        readonly property point at: pane.overlayLayer.mapFromItem(null, pane.pointer.x, pane.pointer.y)
        x: card.at.x + 18
        y: Math.max(8, Math.min(card.at.y - 12, pane.overlayLayer.height - 8 - card.expectedHeight))
    }

    // ---- Actions ----

    function askDelete(items) {
        if (items.length === 0)
            return
        const words = pane.browser.deleteWording(items)
        confirm.ask(words.button, words.text, words.title, yes => {
            if (yes)
                pane.browser.deleteItems(items)
        })
    }

    function askRename(item) {
        names.ask("Rename", item.n, answer => {
            if (answer !== null)
                pane.browser.rename(item, answer)
        })
    }

    function askNewFolder() {
        if (pane.browser.atHome)
            return
        names.ask("New folder", "", answer => {
            if (answer !== null)
                pane.browser.newFolder(answer)
        })
    }

    NameDialog { id: names; objectName: "nameDialog" }
    ConfirmDialog { id: confirm; objectName: "confirmDialog" }

    FolderDialog {
        id: folderPicker
        objectName: "folderPicker"
        title: "Choose a folder"
        onAccepted: pane.browser.addFolder(folderPicker.selectedFolder)
    }

    // ---- Layout ----

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header.
        Item {
            objectName: "paneHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 72

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 10

                CircleButton {
                    objectName: "backButton"
                    visible: pane.browser.searching || !pane.browser.atHome
                    icon: "back"
                    tip: "Back"
                    onClicked: pane.browser.searching ? pane.browser.exitSearch() : pane.browser.back()
                }

                // The device chip.
                Rectangle {
                    objectName: "deviceChip"
                    Layout.maximumWidth: 140
                    Layout.preferredWidth: chipRow.implicitWidth + 24
                    Layout.preferredHeight: 36
                    radius: 18
                    color: pane.active ? Theme.lime : Theme.surface
                    border.width: pane.active ? 0 : 1
                    border.color: Theme.line
                    RowLayout {
                        id: chipRow
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 6
                        Glyph {
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            name: pane.browser.local ? "computer" : "phone"
                            color: pane.active ? Theme.background : Theme.text
                        }
                        PlainText {
                            Layout.fillWidth: true
                            text: pane.browser.deviceName
                            elide: Text.ElideRight
                            font: Theme.display(13, 700)
                            color: pane.active ? Theme.background : Theme.text
                        }
                        Glyph {
                            Layout.preferredWidth: 14
                            Layout.preferredHeight: 14
                            name: "swap"
                            color: pane.active ? Theme.background : Theme.muted
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: pane.switchDevice()
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainText {
                        objectName: "paneTitle"
                        Layout.fillWidth: true
                        text: pane.browser.title
                        elide: Text.ElideRight
                        font: Theme.display(18, 700)
                        color: Theme.text
                    }
                    // The status line at home, the crumbs elsewhere.
                    Row {
                        visible: pane.browser.atHome && !pane.browser.searching
                        spacing: 6
                        StatusDot {
                            visible: !pane.browser.local
                            anchors.verticalCenter: parent.verticalCenter
                            size: 6
                            online: pane.browser.live
                        }
                        PlainText {
                            objectName: "statusLine"
                            text: pane.browser.statusText
                            font: Theme.mono(11)
                            color: Theme.muted
                        }
                    }
                    ListView {
                        id: crumbList
                        objectName: "crumbs"
                        visible: !pane.browser.atHome || pane.browser.searching
                        Layout.fillWidth: true
                        Layout.preferredHeight: 16
                        orientation: ListView.Horizontal
                        clip: true
                        interactive: crumbList.contentWidth > crumbList.width
                        model: pane.browser.crumbs
                        // A trail too long for the header keeps the folder shown in view (once
                        // the view has laid its crumbs out).
                        onContentWidthChanged: toTrailEnd.restart()
                        onWidthChanged: toTrailEnd.restart()
                        Timer {
                            id: toTrailEnd
                            interval: 0
                            onTriggered: crumbList.positionViewAtEnd()
                        }
                        delegate: PlainText {
                            id: crumb
                            required property int index
                            required property string modelData
                            readonly property bool last: crumb.index === pane.browser.crumbs.length - 1
                            text: (crumb.index > 0 ? "  /  " : "") + crumb.modelData
                            font: Theme.mono(11)
                            color: crumb.last ? Theme.lime : Theme.muted
                            MouseArea {
                                anchors.fill: parent
                                enabled: !crumb.last
                                onClicked: pane.browser.jump(crumb.index)
                            }
                        }
                    }
                }

                Row {
                    objectName: "viewSwitch"
                    visible: pane.browser.searching || !pane.browser.atHome
                    spacing: 4
                    Repeater {
                        model: [["rows", "Rows"], ["tiles", "Tiles"], ["icons", "Icons"]]
                        CircleButton {
                            id: viewButton
                            required property int index
                            required property var modelData
                            objectName: "view" + viewButton.modelData[1]
                            size: 34
                            icon: viewButton.modelData[0]
                            tip: viewButton.modelData[1]
                            highlighted: pane.browser.view === viewButton.index
                            onClicked: pane.browser.view = viewButton.index
                        }
                    }
                }

                CircleButton {
                    objectName: "newFolderButton"
                    visible: !pane.browser.atHome && !pane.browser.searching
                    icon: "plus"
                    tip: "New folder"
                    onClicked: pane.askNewFolder()
                }

                CircleButton {
                    objectName: "searchButton"
                    visible: !pane.browser.searching
                    enabled: pane.browser.rootsLoaded
                    icon: "search"
                    tip: "Search"
                    onClicked: pane.browser.startSearch()
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: pane.active ? 2 : 1
                color: pane.active ? Theme.lime : Theme.line
            }
        }

        // The carry banner.
        Rectangle {
            id: banner
            objectName: "carryBanner"
            visible: pane.armed
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.margins: 10
            radius: 14
            color: Qt.rgba(Theme.lime.r, Theme.lime.g, Theme.lime.b, 0.12)
            border.width: 1
            border.color: Theme.lime
            readonly property bool inFolder: !pane.browser.atHome && !pane.browser.searching
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 10
                PlainText {
                    objectName: "bannerText"
                    Layout.fillWidth: true
                    text: banner.inFolder ? (pane.carrySend ? "Send" : "Put") + " " + pane.carryCount + " here"
                                                 : "Open the folder you want"
                    font: Theme.display(15, 600)
                    color: Theme.text
                }
                Pill {
                    objectName: "landHere"
                    visible: banner.inFolder
                    implicitHeight: 36
                    label: "Here"
                    action: () => pane.landed(pane.browser.hereRoot, pane.browser.herePath, pane.browser.hereTitle)
                }
                CircleButton {
                    size: 32
                    icon: "close"
                    tip: "Cancel"
                    onClicked: pane.cancelCarry()
                }
            }
        }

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

            // The places.
            Item {
                id: homeBody
                objectName: "homeBody"
                anchors.fill: parent
                visible: pane.browser.live && !pane.browser.searching && pane.browser.atHome

                EmptyState {
                    visible: pane.browser.rootsError !== ""
                    anchors.fill: parent
                    title: "Could not open"
                    text: pane.browser.rootsError
                    retry: () => pane.browser.loadRoots()
                }

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: pane.browser.rootsError === "" && !pane.browser.rootsLoaded
                    running: visible
                }

                EmptyState {
                    visible: pane.browser.rootsError === "" && pane.browser.rootsLoaded && pane.browser.places.count === 0
                             && !pane.browser.local
                    anchors.fill: parent
                    title: "Nothing shared yet"
                    text: "Add a folder and it will show up on both devices."
                }

                // A column rather than a list view with a footer: Qt 6.4's views cannot make a
                // bound footer ("outside its creation context") and show none. Places are few.
                Flickable {
                    id: placeList
                    objectName: "places"
                    anchors.fill: parent
                    anchors.margins: 14
                    visible: pane.browser.rootsError === "" && pane.browser.rootsLoaded
                    contentHeight: placeColumn.height
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    Column {
                        id: placeColumn
                        width: placeList.width
                        spacing: 10

                        Repeater {
                            model: pane.browser.places
                            delegate: PlaceCard {
                                id: place
                                required property int index
                                required property var model
                                readonly property string placeId: place.model.placeId
                                name: place.model.name
                                mark: place.model.mark
                                tint: place.model.tint
                                removable: place.model.removable
                                width: placeColumn.width
                                hot: pane.dropHighlight === place.placeId + "/"
                                onTapped: pane.browser.goPlace(place.index)
                                onRemoveRequested: pane.browser.removePlace(place.index)
                                DropArea {
                                    anchors.fill: parent
                                    keys: ["dorvo/entries"]
                                    onEntered: drag => pane.enterDrop(drag, place.placeId, "")
                                    onExited: pane.leaveDrop(place.placeId, "")
                                    onDropped: drop => pane.dropInto(drop, place.placeId, "")
                                }
                            }
                        }

                        PlaceCard {
                            objectName: "addFolder"
                            visible: pane.browser.local
                            width: placeColumn.width
                            adding: true
                            name: "Add a folder"
                            onTapped: {
                                const problem = Pickers.open(folderPicker)
                                if (problem !== "")
                                    pane.toast(problem)
                            }
                        }
                    }
                }
            }

            // A folder.
            Item {
                id: folderBody
                objectName: "folderBody"
                anchors.fill: parent
                visible: pane.browser.live && !pane.browser.searching && !pane.browser.atHome

                DropArea {
                    anchors.fill: parent
                    keys: ["dorvo/entries"]
                    onEntered: drag => pane.enterDrop(drag, pane.browser.hereRoot, pane.browser.herePath)
                    onExited: pane.leaveDrop(pane.browser.hereRoot, pane.browser.herePath)
                    onDropped: drop => pane.dropInto(drop, pane.browser.hereRoot, pane.browser.herePath)
                }

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 18
                    color: "transparent"
                    visible: pane.dropHighlight !== "" && pane.dropHighlight === pane.browser.hereRoot + "/" + pane.browser.herePath
                    border.width: 1.5
                    border.color: Theme.lime
                }

                EmptyState {
                    visible: !pane.browser.hereLoaded && pane.browser.hereError !== ""
                    anchors.fill: parent
                    title: "Could not open"
                    text: pane.browser.hereError
                    retry: () => pane.browser.retry()
                }

                BusyIndicator {
                    anchors.centerIn: parent
                    visible: !pane.browser.hereLoaded && pane.browser.hereError === ""
                    running: visible
                }

                ColumnLayout {
                    anchors.fill: parent
                    visible: pane.browser.hereLoaded
                    spacing: 0

                    ArrangeBar {
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 8
                        visible: pane.browser.listingCount > 0
                        browser: pane.browser
                    }

                    EntryBrowser {
                        objectName: "folderEntries"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        pane: pane
                        model: pane.browser.entries
                        onPulled: pane.browser.retry()

                        EmptyState {
                            anchors.fill: parent
                            visible: pane.browser.entries.count === 0
                            title: pane.browser.listingCount === 0 ? "Empty folder" : "Nothing of that type"
                            text: pane.browser.listingCount === 0 ? "Nothing in here yet." : "Pick another type, or All."
                        }
                    }
                }
            }

            // Search.
            ColumnLayout {
                objectName: "searchBody"
                anchors.fill: parent
                visible: pane.browser.live && pane.browser.searching
                spacing: 6

                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    Layout.margins: 14
                    Layout.bottomMargin: 4
                    Accessible.name: "Search " + pane.browser.deviceName
                    font: Theme.display(15, 500)
                    color: Theme.text
                    leftPadding: 16
                    rightPadding: 44

                    // The stock placeholder guesses rich text, and the phone's name is not ours.
                    PlainText {
                        x: searchField.leftPadding
                        width: searchField.width - searchField.leftPadding - searchField.rightPadding
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchField.length === 0 && searchField.preeditText === ""
                        text: "Search " + pane.browser.deviceName
                        font: searchField.font
                        color: Theme.faint
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        implicitHeight: 46
                        radius: 23
                        color: Theme.surface
                        border.width: 1
                        border.color: searchField.activeFocus ? Theme.lime : Theme.line
                    }
                    onTextEdited: pane.browser.runSearch(searchField.text)
                    // Focused as soon as the search view shows, emptied when it goes.
                    onVisibleChanged: {
                        if (searchField.visible)
                            searchField.forceActiveFocus()
                        else
                            searchField.clear()
                    }
                    BusyIndicator {
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        visible: pane.browser.busy
                        running: visible
                    }
                }

                PlainText {
                    objectName: "resultsLine"
                    visible: pane.browser.hasResults && pane.browser.results.count > 0
                    Layout.leftMargin: 16
                    text: (pane.browser.complete ? "" : "showing the first ") + pane.browser.results.count + " on "
                          + pane.browser.deviceName
                    font: Theme.mono(11)
                    color: Theme.muted
                }

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    EmptyState {
                        anchors.fill: parent
                        visible: !pane.browser.hasResults
                        title: "Find anything"
                        text: "Searches names in every place on " + pane.browser.deviceName + "."
                    }

                    EmptyState {
                        anchors.fill: parent
                        visible: pane.browser.hasResults && pane.browser.results.count === 0
                        title: "No matches"
                        text: "Try a shorter or different word."
                    }

                    EntryBrowser {
                        objectName: "searchEntries"
                        anchors.fill: parent
                        visible: pane.browser.hasResults && pane.browser.results.count > 0
                        pane: pane
                        model: pane.browser.results
                        withLocation: true
                    }
                }
            }
        }

        // The action bar, or an 8-pixel gap.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: pane.selecting && !pane.armed ? 64 : 8

            Rectangle {
                objectName: "actionBar"
                visible: pane.selecting && !pane.armed
                anchors.fill: parent
                anchors.margins: 8
                anchors.topMargin: 4
                radius: 16
                color: Theme.raised
                border.width: 1
                border.color: Theme.line

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 2

                    PlainText {
                        objectName: "selectionCount"
                        Layout.fillWidth: true
                        text: pane.browser.selectionCount
                        font: Theme.display(17, 700)
                        color: Theme.lime
                    }
                    BarButton {
                        objectName: "barSend"
                        icon: "arrow"
                        label: "Send"
                        tip: "Send to the other device"
                        enabled: pane.canSend
                        onClicked: pane.sendRequested(pane.browser.selectedItems())
                    }
                    BarButton {
                        objectName: "barMove"
                        icon: "move-to-folder"
                        label: "Move"
                        tip: "Move to a folder"
                        onClicked: pane.moveRequested(pane.browser.selectedItems())
                    }
                    BarButton {
                        objectName: "barCopy"
                        icon: "square"
                        label: "Copy"
                        tip: "Copy to a folder"
                        onClicked: pane.copyRequested(pane.browser.selectedItems())
                    }
                    BarButton {
                        objectName: "barRename"
                        icon: "refresh"
                        label: "Rename"
                        tip: "Rename"
                        enabled: pane.browser.selectionCount === 1
                        onClicked: pane.askRename(pane.browser.selectedItems()[0])
                    }
                    BarButton {
                        objectName: "barDelete"
                        icon: "bin"
                        label: "Delete"
                        tip: "Delete"
                        color: Theme.flame
                        onClicked: pane.askDelete(pane.browser.selectedItems())
                    }
                    BarButton {
                        objectName: "barClear"
                        icon: "close"
                        label: "Clear"
                        tip: "Clear the selection"
                        onClicked: pane.browser.clearSelection()
                    }
                }
            }
        }
    }

    // Files and folders dragged in from other programs (this PC only).
    DropArea {
        objectName: "externalDrop"
        anchors.fill: parent
        z: -1
        enabled: pane.browser.local
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!drag.hasUrls || drag.source)
                drag.accepted = false
        }
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            pane.browser.importExternal(drop.urls)
        }
    }

    // The image under the pointer while an entry is dragged.
    Item {
        id: ghost
        objectName: "dragGhost"
        parent: pane.dragLayer
        z: 1000
        visible: ghost.active
        enabled: false
        property bool active: false
        property bool ticket: false
        property int count: 0
        property var payload: ({})
        property EntryCell sourceCell: null
        Drag.active: ghost.active
        Drag.keys: ["dorvo/entries"]
        Drag.source: ghost

        // A copy of the dragged cell, laid out anew at the ghost's size rather than scaled. Each
        // repeater makes at most one face: Qt 6.4's Loader cannot make this file's bound components.
        readonly property var copied: ghost.active && !ghost.ticket && ghost.sourceCell !== null ? [ghost.sourceCell] : []

        Repeater {
            model: ghost.copied.length > 0 && ghost.copied[0].view === 0 ? ghost.copied : []
            EntryRowFace {
                required property EntryCell modelData
                width: ghost.width
                height: ghost.height
                opacity: 0.9
                cell: modelData
            }
        }

        Repeater {
            model: ghost.copied.length > 0 && ghost.copied[0].view !== 0 ? ghost.copied : []
            EntryTileFace {
                required property EntryCell modelData
                x: 4
                y: 4
                width: ghost.width - 8
                height: ghost.height - 8
                opacity: 0.9
                cell: modelData
            }
        }

        Ticket {
            anchors.fill: parent
            visible: ghost.ticket
            fileName: ghost.count + " items"
            fileSize: 0
        }
    }

    Component.onDestruction: pane.endPeek()
}
