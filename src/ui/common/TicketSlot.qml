import QtQuick
import Dorvo

// An empty place for a ticket: the ticket outline dashed, with a child in the middle.
Item {
    id: slot

    default property alias content: holder.data

    implicitHeight: 74
    implicitWidth: 300

    TicketSlotFrame {
        anchors.fill: parent
    }

    Item {
        id: holder
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
