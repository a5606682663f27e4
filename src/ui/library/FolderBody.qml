pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// An open folder: the arrange bar over its entries, or why it could not be opened.
Item {
    id: folderBody
    required property var pane
    // The entries on show, for the pane's keys and menu.
    readonly property EntryBrowser entries: list
    objectName: "folderBody"
    anchors.fill: parent
    visible: folderBody.pane.browser.live && !folderBody.pane.browser.searching && !folderBody.pane.browser.atHome

    DropArea {
        anchors.fill: parent
        keys: ["dorvo/entries"]
        onEntered: drag => folderBody.pane.enterDrop(drag, folderBody.pane.browser.hereRoot, folderBody.pane.browser.herePath)
        onExited: folderBody.pane.leaveDrop(folderBody.pane.browser.hereRoot, folderBody.pane.browser.herePath)
        onDropped: drop => folderBody.pane.dropInto(drop, folderBody.pane.browser.hereRoot, folderBody.pane.browser.herePath)
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        radius: 18
        color: "transparent"
        visible: folderBody.pane.dropHighlight !== "" && folderBody.pane.dropHighlight === folderBody.pane.browser.hereRoot + "/" + folderBody.pane.browser.herePath
        border.width: 1.5
        border.color: Theme.lime
    }

    EmptyState {
        visible: !folderBody.pane.browser.hereLoaded && folderBody.pane.browser.hereError !== ""
        anchors.fill: parent
        title: "Could not open"
        text: folderBody.pane.browser.hereError
        retry: () => folderBody.pane.browser.retry()
    }

    Spinner {
        anchors.centerIn: parent
        size: 28
        visible: !folderBody.pane.browser.hereLoaded && folderBody.pane.browser.hereError === ""
    }

    ColumnLayout {
        anchors.fill: parent
        visible: folderBody.pane.browser.hereLoaded
        spacing: 0

        ArrangeBar {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Layout.topMargin: 8
            visible: folderBody.pane.browser.listingCount > 0
            browser: folderBody.pane.browser
        }

        EntryBrowser {
            id: list
            objectName: "folderEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            pane: folderBody.pane
            model: folderBody.pane.browser.entries
            onPulled: folderBody.pane.browser.retry()

            EmptyState {
                anchors.fill: parent
                visible: folderBody.pane.browser.entries.count === 0
                title: folderBody.pane.browser.listingCount === 0 ? "Empty folder" : "Nothing of that type"
                text: folderBody.pane.browser.listingCount === 0 ? "Nothing in here yet." : "Pick another type, or All."
            }
        }
    }
}
