import QtQuick
import Dorvo

// Every piece of the visual kit on one sheet, for the grabs.
Backdrop {
    width: 1240
    height: 780
    glowAt: Qt.point(-0.6, -0.6)
    glowColor: Theme.flame
    glowStrength: 0.12

    Column {
        x: 40
        y: 40
        spacing: 28

        Label { text: "Tickets"; color: Theme.muted }

        Row {
            spacing: 36
            Ticket { width: 300; height: 74; fileName: "holiday-photo.jpeg"; fileSize: 2411724 }
            Ticket { width: 300; height: 74; fileName: "README"; fileSize: 1023; progress: 0.45 }
            Ticket { width: 300; height: 74; fileName: "notes.markdown"; caption: "sending · 1.20 MB/s"; progress: 1.4 }
        }

        Row {
            spacing: 36
            Ticket { width: 420; height: 120; fileName: "Summer trip to the mountains, final cut.mp4"; fileSize: 734003200; lifted: true }
            TicketSlot {
                width: 300
                height: 120
                Text { text: "drop files here"; font: Theme.mono(12); color: Theme.faint }
            }
        }

        Label { text: "Controls"; color: Theme.lime }

        Row {
            spacing: 24
            Pill { label: "Send files"; action: () => {}; icon: "devices" }
            Pill { label: "Pair a phone"; action: () => {}; big: true }
            Pill { label: "Not now"; filled: false; action: () => {} }
            Pill { label: "Disabled" }
            DorvoSwitch { value: true; anchors.verticalCenter: parent.verticalCenter }
            DorvoSwitch { value: false; anchors.verticalCenter: parent.verticalCenter }
            StatusDot { online: true; size: 10; anchors.verticalCenter: parent.verticalCenter }
            StatusDot { online: false; size: 10; anchors.verticalCenter: parent.verticalCenter }
        }

        Row {
            spacing: 24
            Wordmark { size: 54 }
            DropIn { Text { text: "dropped in"; font: Theme.display(24, 600); color: Theme.text } }
            Rectangle {
                width: 200
                height: 64
                radius: 14
                color: Theme.raised
                Perf { y: 20; width: parent.width; height: 2 }
            }
            Toast { id: toast; Component.onCompleted: show("Saved to Downloads") }
        }
    }
}
