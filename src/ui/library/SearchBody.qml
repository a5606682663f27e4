pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Dorvo

// Search over every place of a device: the field, the count of results and the results.
ColumnLayout {
    id: searchBody
    required property var pane
    // The entries on show, for the pane's keys and menu.
    readonly property EntryBrowser entries: list
    readonly property bool fieldFocused: searchField.activeFocus
    objectName: "searchBody"
    anchors.fill: parent
    visible: searchBody.pane.browser.live && searchBody.pane.browser.searching
    spacing: 6

    TextField {
        id: searchField
        objectName: "searchField"
        Layout.fillWidth: true
        Layout.margins: 14
        Layout.bottomMargin: 4
        Accessible.name: "Search " + searchBody.pane.browser.deviceName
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
            text: "Search " + searchBody.pane.browser.deviceName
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
        onTextEdited: searchBody.pane.browser.runSearch(searchField.text)
        // Focused as soon as the search view shows, emptied when it goes.
        onVisibleChanged: {
            if (searchField.visible)
                searchField.forceActiveFocus()
            else
                searchField.clear()
        }
        Spinner {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            size: 18
            visible: searchBody.pane.browser.busy
        }
    }

    PlainText {
        objectName: "resultsLine"
        visible: searchBody.pane.browser.hasResults && searchBody.pane.browser.results.count > 0
        Layout.leftMargin: 16
        text: (searchBody.pane.browser.complete ? "" : "showing the first ") + searchBody.pane.browser.results.count + " on "
              + searchBody.pane.browser.deviceName
        font: Theme.mono(11)
        color: Theme.muted
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true

        EmptyState {
            anchors.fill: parent
            visible: !searchBody.pane.browser.hasResults
            title: "Find anything"
            text: "Searches names in every place on " + searchBody.pane.browser.deviceName + "."
        }

        EmptyState {
            anchors.fill: parent
            visible: searchBody.pane.browser.hasResults && searchBody.pane.browser.results.count === 0
            title: "No matches"
            text: "Try a shorter or different word."
        }

        EntryBrowser {
            id: list
            objectName: "searchEntries"
            anchors.fill: parent
            visible: searchBody.pane.browser.hasResults && searchBody.pane.browser.results.count > 0
            pane: searchBody.pane
            model: searchBody.pane.browser.results
            withLocation: true
        }
    }
}
