import QtQuick
import Dorvo

// A transfer in flight, in either direction: its current file, progress, speed, and a cancel.
// A delegate of the transfers model.
Ticket {
    id: ticket

    required property HomeActions actions
    required property var model

    readonly property string status: model.note !== "" ? model.note
                                   : Math.floor(model.progress * 100) + "% · " + Theme.formatSpeed(model.speed)

    height: 74
    fileName: (model.currentFile ?? "") + (model.fileCount >= 2
                                           ? "  (" + (model.filesDone + 1) + "/" + model.fileCount + ")" : "")
    fileSize: model.totalBytes
    progress: model.progress
    caption: (model.outgoing ? "↑ " : "↓ ") + ticket.status
    action: Component {
        IconButton {
            icon: "close"
            size: 18
            tip: "Cancel"
            onClicked: ticket.actions.cancel(ticket.model.transferId) // qmllint disable unqualified
        }
    }
}
