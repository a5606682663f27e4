import QtQuick
import Dorvo

// A file that landed here or was sent from here. A received one opens on a click and can be
// shown in its folder. A delegate of the landed model.
Ticket {
    id: ticket

    required property HomeActions actions
    required property var model
    // Bumped now and then so that "5m ago" keeps up.
    property int clock: 0

    readonly property bool onDisk: typeof model.path === "string" && model.path !== ""

    height: 74
    fileName: model.name
    fileSize: model.size
    caption: (model.outgoing ? "↑ to " : "↓ from ") + model.from + " · " + Theme.formatBytes(model.size) + " · "
             + (ticket.clock >= 0 ? Theme.formatAgo(model.at) : "")
    action: ticket.onDisk ? revealButton : null

    // A received file is a control of its own: Tab reaches it, Enter or Space opens it.
    activeFocusOnTab: ticket.onDisk
    Accessible.role: ticket.onDisk ? Accessible.Button : Accessible.StaticText
    Accessible.name: ticket.onDisk ? "Open " + model.name : model.name
    Accessible.description: caption
    Accessible.focusable: ticket.onDisk
    Accessible.onPressAction: if (ticket.onDisk) ticket.actions.openFile(ticket.model.path)
    Keys.onReturnPressed: ticket.actions.openFile(ticket.model.path)
    Keys.onEnterPressed: ticket.actions.openFile(ticket.model.path)
    Keys.onSpacePressed: ticket.actions.openFile(ticket.model.path)

    FocusRing {
        radius: 14
    }

    Component {
        id: revealButton
        IconButton {
            icon: "move-to-folder"
            size: 18
            tip: "Show in folder"
            onClicked: ticket.actions.reveal(ticket.model.path) // qmllint disable unqualified
        }
    }

    MouseArea {
        z: -1
        anchors.fill: parent
        enabled: ticket.onDisk
        cursorShape: Qt.PointingHandCursor
        onClicked: ticket.actions.openFile(ticket.model.path)
    }
}
