import QtQuick
import Dorvo

// The view toggle: "Dorvo" (home) or "Pro" (library). It shows `proView` and reports a pick.
Rectangle {
    id: toggle

    property bool proView: false
    signal picked(bool pro)

    implicitWidth: chips.implicitWidth + 6
    implicitHeight: chips.implicitHeight + 6
    radius: height / 2
    color: Theme.surface
    border.width: 1
    border.color: Theme.line

    Row {
        id: chips
        anchors.centerIn: parent
        spacing: 2

        ModeChip {
            objectName: "dorvoChip"
            text: "Dorvo"
            active: !toggle.proView
            onTapped: toggle.picked(false)
        }

        ModeChip {
            objectName: "proChip"
            text: "Pro"
            active: toggle.proView
            onTapped: toggle.picked(true)
        }
    }
}
