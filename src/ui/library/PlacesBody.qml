pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Dialogs
import Dorvo

// The places of a device: its shared folders as cards, and on this PC a card to add one.
Item {
    id: homeBody
    required property var pane
    objectName: "homeBody"
    anchors.fill: parent
    visible: homeBody.pane.browser.live && !homeBody.pane.browser.searching && homeBody.pane.browser.atHome

    FolderDialog {
        id: folderPicker
        objectName: "folderPicker"
        title: "Choose a folder"
        onAccepted: homeBody.pane.browser.addFolder(folderPicker.selectedFolder)
    }

    EmptyState {
        visible: homeBody.pane.browser.rootsError !== ""
        anchors.fill: parent
        title: "Could not open"
        text: homeBody.pane.browser.rootsError
        retry: () => homeBody.pane.browser.loadRoots()
    }

    Spinner {
        anchors.centerIn: parent
        size: 28
        visible: homeBody.pane.browser.rootsError === "" && !homeBody.pane.browser.rootsLoaded
    }

    EmptyState {
        visible: homeBody.pane.browser.rootsError === "" && homeBody.pane.browser.rootsLoaded && homeBody.pane.browser.places.count === 0
                 && !homeBody.pane.browser.local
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
        visible: homeBody.pane.browser.rootsError === "" && homeBody.pane.browser.rootsLoaded
        contentHeight: placeColumn.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: placeColumn
            width: placeList.width
            spacing: 10

            Repeater {
                model: homeBody.pane.browser.places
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
                    hot: homeBody.pane.dropHighlight === place.placeId + "/"
                    onTapped: {
                        homeBody.pane.browser.goPlace(place.index)
                        // The card goes with the places: the keys stay in the column.
                        homeBody.pane.forceActiveFocus()
                    }
                    onRemoveRequested: homeBody.pane.browser.removePlace(place.index)
                    DropArea {
                        anchors.fill: parent
                        keys: ["dorvo/entries"]
                        onEntered: drag => homeBody.pane.enterDrop(drag, place.placeId, "")
                        onExited: homeBody.pane.leaveDrop(place.placeId, "")
                        onDropped: drop => homeBody.pane.dropInto(drop, place.placeId, "")
                    }
                }
            }

            PlaceCard {
                objectName: "addFolder"
                visible: homeBody.pane.browser.local
                width: placeColumn.width
                adding: true
                name: "Add a folder"
                onTapped: {
                    const problem = Pickers.open(folderPicker)
                    if (problem !== "")
                        homeBody.pane.toast(problem)
                }
            }
        }
    }
}
