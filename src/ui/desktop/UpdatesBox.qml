import QtQuick
import Dorvo

// The program's version, the updater's status and what can be done about it.
SettingsBox {
    id: box

    readonly property bool failed: Updater.phase === "failed"
    readonly property bool busy: Updater.phase === "checking" || Updater.phase === "downloading"
                                 || Updater.phase === "verifying" || Updater.phase === "launching"

    icon: "update"
    iconColor: failed ? Theme.flame : Theme.lime
    title: Links.version !== "" ? "Dorvo " + Links.version : "Dorvo"
    caption: Updater.status
    captionColor: failed ? Theme.flame : Theme.faint
    action: busy ? spinner : Updater.version !== "" ? installButton : checkButton

    Component {
        id: spinner
        Spinner { objectName: "updateSpinner" }
    }

    Component {
        id: installButton
        TextButton {
            objectName: "installUpdate"
            label: (Updater.canInstall ? "Install " : "Get ") + Updater.version
            onClicked: Updater.install()
        }
    }

    Component {
        id: checkButton
        TextButton {
            objectName: "checkNow"
            label: "Check now"
            onClicked: Updater.check()
        }
    }
}
