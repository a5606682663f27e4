import QtQuick
import Dorvo

// One of several full-size views that cross-fade. The view is built while it shows or fades; a
// view that fails to build is replaced by the failure's text.
Item {
    id: slot

    property bool shown: false
    property int duration: 400
    property url source
    readonly property alias item: loader.item

    anchors.fill: parent
    opacity: shown ? 1 : 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { duration: slot.duration; easing.type: Easing.InOutQuad }
    }

    Loader {
        id: loader
        anchors.fill: parent
        active: slot.shown || slot.opacity > 0
        onActiveChanged: slot.build()
    }

    PlainText {
        id: failure
        visible: loader.status === Loader.Error
        anchors.fill: parent
        anchors.margins: 32
        font: Theme.mono(12)
        color: Theme.flame
        wrapMode: Text.Wrap
    }

    Rectangle {
        z: -1
        anchors.fill: parent
        visible: failure.visible
        color: Theme.background
    }

    function build() {
        if (!loader.active)
            return
        loader.source = slot.source
        if (loader.status === Loader.Error) {
            const component = Qt.createComponent(slot.source)
            failure.text = component.errorString()
        }
    }

    Component.onCompleted: build()
}
