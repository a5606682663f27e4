import QtQuick
import Dorvo

Item {
    Text {
        anchors.centerIn: parent
        text: "DesktopHome"
        font: Theme.display(28, 700)
        color: Theme.muted
    }
}
