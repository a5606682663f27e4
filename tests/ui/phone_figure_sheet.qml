import QtQuick
import Dorvo

// The phone figure in each of its modes, side by side, for a person to look at.
Rectangle {
    width: 6 * 250 + 40
    height: 520
    color: Theme.background

    Row {
        x: 20
        y: 30
        spacing: 36

        PhoneFigure { objectName: "idle"; mode: "idle" }
        PhoneFigure { objectName: "hover"; mode: "hover" }
        PhoneFigure {
            objectName: "sending"
            mode: "sending"
            hasTransfer: true
            progress: 0.5
            speed: 12.4 * 1024 * 1024
            currentName: "holiday-in-lisbon-2026.mp4"
        }
        PhoneFigure {
            objectName: "receiving"
            mode: "receiving"
            hasTransfer: true
            progress: 0.3
            transferNote: "Pixel is not answering — waiting for it"
            speed: 0
            currentName: "scan-0042.pdf"
        }
        PhoneFigure { objectName: "landed"; mode: "landed" }
        PhoneFigure { objectName: "offline"; mode: "offline" }
    }
}
