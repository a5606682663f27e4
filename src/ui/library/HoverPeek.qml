pragma ComponentBehavior: Bound

import QtQuick
import Dorvo

// The hover card of an entry: it shows after the pointer rests on a cell for two seconds, with the
// entry's picture fetched first when it has one. Tokens drop answers for cells the pointer has left.
Item {
    id: peek

    required property var pane
    // While true (an entry is being dragged) no card is armed.
    property bool blocked: false

    property string peekKey: ""
    property string pendingPeek: ""
    property int peekToken: 0
    property bool peekReady: false
    property point pointer: Qt.point(0, 0)
    property var peekData: null

    visible: false

    function canPeek(cell) {
        return peek.pane.browser.view !== 0 || cell.peekable
    }

    function arm(cell, at) {
        peek.pointer = at
        if (peek.blocked || !peek.canPeek(cell) || peek.peekKey === cell.key)
            return
        if (peek.peekKey !== "") {
            card.visible = false
            peek.peekKey = ""
        }
        if (hoverTimer.running && peek.pendingPeek === cell.key)
            return
        hoverTimer.stop()
        peek.peekToken += 1
        hoverTimer.token = peek.peekToken
        hoverTimer.key = cell.key
        peek.pendingPeek = cell.key
        peek.peekReady = false
        const wantsPicture = peek.pane.browser.view === 0 && cell.picture !== ""
        peek.peekData = { entry: peek.pane.browser.entryOf(cell.key), location: cell.location,
                          picture: wantsPicture ? cell.picture : "", token: peek.peekToken, key: cell.key }
        peekLoader.source = ""
        if (wantsPicture)
            peekLoader.source = cell.picture
        else
            peek.peekReady = true
        hoverTimer.start()
    }

    function move(at) {
        peek.pointer = at
    }

    function disarm(key) {
        const wasPending = peek.pendingPeek === key
        if (hoverTimer.running && hoverTimer.key === key) {
            hoverTimer.stop()
            peek.pendingPeek = ""
        }
        if (wasPending || peek.peekKey === key) {
            peek.peekToken += 1
            peekLoader.source = ""
            peek.peekReady = false
        }
        if (peek.peekKey === key) {
            peek.peekKey = ""
            card.visible = false
        }
    }

    function end() {
        hoverTimer.stop()
        peek.pendingPeek = ""
        peek.peekKey = ""
        peek.peekToken += 1
        peekLoader.source = ""
        peek.peekReady = false
        card.visible = false
    }

    function reveal() {
        if (!peek.peekData || peek.peekData.token !== peek.peekToken || peek.peekKey !== peek.peekData.key || card.visible)
            return
        card.entry = peek.peekData.entry
        card.location = peek.peekData.location
        card.pictureCard = peek.pane.browser.view === 0
        card.source = peekLoader.status === Image.Ready ? peek.peekData.picture : ""
        card.visible = true
    }

    Timer {
        id: hoverTimer
        property int token: 0
        property string key
        interval: 2000
        onTriggered: {
            if (hoverTimer.token !== peek.peekToken)
                return
            peek.pendingPeek = ""
            peek.peekKey = hoverTimer.key
            if (peek.peekReady)
                peek.reveal()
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
            peek.peekReady = true
            if (peek.peekKey !== "" && peek.peekData && peek.peekKey === peek.peekData.key)
                peek.reveal()
        }
    }

    PeekCard {
        id: card
        objectName: "peekCard" + (peek.pane.peerId === "" ? "Local" : "Peer")
        parent: peek.pane.overlayLayer
        visible: false
        z: 900
        readonly property point at: peek.pane.overlayLayer.mapFromItem(null, peek.pointer.x, peek.pointer.y)
        // Right of the pointer, or left of it where the window ends: always inside the window.
        x: card.at.x + 18 + card.width + 8 <= peek.pane.overlayLayer.width
           ? card.at.x + 18
           : Math.max(8, card.at.x - 18 - card.width)
        y: Math.max(8, Math.min(card.at.y - 12, peek.pane.overlayLayer.height - 8 - card.expectedHeight))
    }
}
