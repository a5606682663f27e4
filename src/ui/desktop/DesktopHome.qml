import QtQuick
import QtQuick.Dialogs
import QtQuick.Window
import Dorvo

// The simple view: the target phone as a large figure on the left, what moves and what landed on
// the right. Files dropped anywhere on the window, or chosen, fly into the phone as tickets and
// are sent when the last one lands.
Item {
    id: home
    objectName: "desktopHome"

    property bool hovering: false
    // While the clock is before this time (ms since the epoch), the phone shows a completed send.
    property real landedUntil: 0
    property int rebuilds: 0
    property real pulse: 0

    readonly property bool landedShowing: home.landedNow(home.hovering, home.rebuilds, home.landedUntil)
    readonly property string mode: actions.mode

    // Read again whenever the drag ends or the landed timer fires.
    function landedNow(hovering, rebuilds, until) {
        return Date.now() < until
    }

    // The centre of the phone figure in window coordinates.
    function phoneCenter() {
        const figure = stage.figure
        return figure.mapToItem(null, figure.width / 2, figure.height / 2)
    }

    function toStack(windowPoint) {
        return stack.mapFromItem(null, windowPoint.x, windowPoint.y)
    }

    // Sends the items (file URLs or paths) off as up to three tickets taking off at `windowPoint`,
    // once their files are gathered.
    function launch(items, windowPoint) {
        actions.launch(items, windowPoint)
    }

    function fly(launchId, flyers, windowPoint) {
        const start = home.toStack(windowPoint)
        const end = home.toStack(home.phoneCenter())
        const n = flyers.length
        for (let i = 0; i < n; ++i) {
            flyerComponent.createObject(flyerLayer, {
                launchId: launchId,
                last: i === n - 1,
                name: flyers[i].name,
                size: flyers[i].size,
                from: Qt.point(start.x + (i - n / 2) * 14, start.y - 6 * i),
                to: end,
                tilt: (Math.random() - 0.5) * 0.5,
                duration: 620 + 70 * i,
                delay: 55 * i
            })
        }
    }

    function choose() {
        const problem = Pickers.open(fileDialog)
        if (problem !== "")
            toast.show(problem)
    }

    function showDevices() {
        if (devices.item)
            home.open(devices.item)
        else
            devices.active = true // opens it once loaded
    }

    // Opens a dialog that comes with a file of its own.
    function open(dialog) {
        dialog.open()
    }

    function firePulse() {
        pulseAnimation.restart()
    }

    function fireBurst(count, power, color) {
        burst.fire(home.phoneCenter(), count, power, color)
    }

    HomeActions {
        id: actions
        hovering: home.hovering
        landedShowing: home.landedShowing

        onTransferFinished: (outgoing, state, error) => {
            if (outgoing && state === "done") {
                home.landedUntil = Date.now() + 2200
                landedTimer.restart()
                home.firePulse()
                home.fireBurst(46, 1.2, Theme.lime)
            } else if (state === "failed") {
                toast.show(error !== "" ? error : "Transfer failed")
            }
        }
        onFilesLanded: {
            home.firePulse()
            home.fireBurst(20, 0.7, Theme.flame)
        }
        onFailed: message => toast.show(message)
        onLaunched: (launchId, flyers, at) => home.fly(launchId, flyers, at)
    }

    // Ends the landed display.
    Timer {
        id: landedTimer
        interval: 2250
        onTriggered: home.rebuilds += 1
    }

    // Runs once from 0 at every landing; rests at 0 so the figure is lit only meanwhile.
    SequentialAnimation {
        id: pulseAnimation
        NumberAnimation { target: home; property: "pulse"; from: 0; to: 1; duration: 520 }
        PropertyAction { target: home; property: "pulse"; value: 0 }
    }

    Backdrop {
        id: stack
        anchors.fill: parent
        visible: actions.hasTarget
        glowAt: Qt.point(-0.25, 0)
        glowColor: home.mode === "receiving" ? Theme.flame : Theme.lime
        glowStrength: home.hovering ? 0.18 : home.mode === "offline" ? 0.03 : 0.08

        HomeStage {
            id: stage
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: panel.left
            actions: actions
            pulse: home.pulse
            onChooseRequested: home.choose()
            onDevicesRequested: home.showDevices()
        }

        HomePanel {
            id: panel
            objectName: "panel"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: 18
            width: 400
            actions: actions
        }

        // The drop hint.
        Item {
            objectName: "dropHint"
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.bottomMargin: 10
            opacity: home.hovering ? 1 : 0
            visible: opacity > 0
            enabled: false

            Behavior on opacity { NumberAnimation { duration: 180 } }

            Rectangle {
                anchors.fill: parent
                color: "transparent"
                radius: 26
                border.width: 3
                border.color: Theme.lime
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: -radius
                width: hintText.implicitWidth + 36
                height: hintText.implicitHeight + 14 + radius
                radius: 12
                color: Theme.lime

                PlainText {
                    id: hintText
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 7
                    text: "Drop to dorvo to " + actions.targetName
                    font: Theme.display(15, 700)
                    color: Theme.background
                }
            }
        }

        Item {
            id: flyerLayer
            objectName: "flyers"
            anchors.fill: parent
        }

        Burst {
            id: burst
            objectName: "burst"
            anchors.fill: parent
        }

        Toast {
            id: toast
            objectName: "toast"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 28
        }
    }

    Component {
        id: flyerComponent
        Flyer {
            id: flyer
            anchors.fill: parent
            // qmllint disable unqualified
            onArrived: {
                home.firePulse()
                if (flyer.last) {
                    home.fireBurst(24, 0.8, Theme.lime)
                    actions.land(flyer.launchId)
                }
                flyer.destroy()
            }
            // qmllint enable unqualified
        }
    }

    // Files from the desktop's file managers, anywhere on the window.
    DropArea {
        objectName: "dropArea"
        parent: home.Window.window ? home.Window.window.contentItem : home
        anchors.fill: parent
        z: 1000
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!drag.hasUrls || !actions.hasLocalFiles(drag.urls)) {
                drag.accepted = false
                return
            }
            drag.accept(Qt.CopyAction)
            home.hovering = true
        }
        onExited: home.hovering = false
        onDropped: drop => {
            home.hovering = false
            if (!drop.hasUrls)
                return
            drop.accept(Qt.CopyAction)
            home.launch(drop.urls, Qt.point(drop.x, drop.y))
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"
        title: "Choose files to send"
        fileMode: FileDialog.OpenFiles
        onAccepted: home.launch(fileDialog.selectedFiles, Qt.point(home.phoneCenter().x, home.phoneCenter().y + 330))
    }

    // The phones dialog in its home form: picking a phone makes it the target.
    Loader {
        id: devices
        parent: home.Window.window ? home.Window.window.contentItem : home
        anchors.fill: parent
        z: 1001
        active: false
        source: "DevicesDialog.qml"
        onLoaded: {
            item.homeForm = true
            item.open()
        }
    }

    Binding {
        target: devices.item
        property: "chosenId"
        value: actions.targetId
        when: devices.status === Loader.Ready
    }

    Connections {
        target: devices.item
        ignoreUnknownSignals: true
        function onChosen(peerId) { actions.selectedPeerId = peerId }
    }
}
