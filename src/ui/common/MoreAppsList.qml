pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Dorvo

// The maker's other apps from the app-list feed, then a card for the page that lists them all.
ColumnLayout {
    id: list

    readonly property var apps: MoreApps.apps

    spacing: 10

    Component.onCompleted: MoreApps.refresh()

    // 0xAARRGGBB to a colour; 0 gives the list's default.
    function colourOf(argb) {
        const value = argb >>> 0
        if (value === 0)
            return "#ff8b7bff"
        return Qt.rgba(((value >>> 16) & 255) / 255, ((value >>> 8) & 255) / 255, (value & 255) / 255, 1)
    }

    Repeater {
        model: list.apps

        delegate: AppCard {
            id: app

            required property var modelData

            objectName: "appCard"
            Layout.fillWidth: true
            name: app.modelData.name
            tagline: app.modelData.tagline
            image: app.modelData.icon
            tint: list.colourOf(app.modelData.color)
            onClicked: Links.open(app.modelData.web !== "" ? app.modelData.web : app.modelData.play)
        }
    }

    Spinner {
        objectName: "appsSpinner"
        Layout.alignment: Qt.AlignHCenter
        visible: list.apps.length === 0 && MoreApps.loading
        size: 20
    }

    AppCard {
        objectName: "allApps"
        Layout.fillWidth: true
        visible: !(list.apps.length === 0 && MoreApps.loading)
        name: list.apps.length === 0 ? "See every Ostrel app" : "All Ostrel apps"
        tagline: Links.appsPageCaption
        icon: "apps"
        tint: Theme.lime
        flat: list.apps.length > 0
        onClicked: Links.open(Links.appsPage)
    }
}
