import QtQuick
import QtQuick.Window

// The frameless window's edges: a thin strip along each side and a square at each corner start
// the system's resize in that direction. Hidden while the window is maximised or full screen.
Item {
    id: frame

    // Thickness of the side strips; corners are twice as large so they are easy to hit.
    property int grip: 6
    readonly property var hostWindow: Window.window
    readonly property bool resizable: hostWindow !== null
                                      && hostWindow.visibility !== Window.Maximized
                                      && hostWindow.visibility !== Window.FullScreen

    anchors.fill: parent
    z: 1000
    visible: resizable

    component Grip: MouseArea {
        id: grip

        // The Qt.Edges this grip moves.
        required property int edges
        property point grabbed
        property rect start
        property bool manual: false

        hoverEnabled: true
        cursorShape: (edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge))
                     ? Qt.SizeFDiagCursor
                     : (edges === (Qt.RightEdge | Qt.TopEdge) || edges === (Qt.LeftEdge | Qt.BottomEdge))
                       ? Qt.SizeBDiagCursor
                       : (edges & (Qt.LeftEdge | Qt.RightEdge)) ? Qt.SizeHorCursor : Qt.SizeVerCursor

        onPressed: mouse => {
            const w = frame.hostWindow
            // Where the system cannot resize the window itself, it follows the pointer.
            manual = !w.startSystemResize(edges)
            grabbed = mapToGlobal(mouse.x, mouse.y)
            start = Qt.rect(w.x, w.y, w.width, w.height)
        }
        onPositionChanged: mouse => {
            if (manual && pressed)
                frame.follow(frame.hostWindow, edges, start, mapToGlobal(mouse.x, mouse.y), grabbed)
        }
    }

    // Moves the grabbed edges of `w` from `start` by the pointer's travel from `grabbed` to `at`,
    // never below the window's minimum size; the opposite edges stay where they are.
    function follow(w, edges, start, at, grabbed) {
        const dx = at.x - grabbed.x
        const dy = at.y - grabbed.y
        let x = start.x, y = start.y, width = start.width, height = start.height
        if (edges & Qt.RightEdge)
            width = Math.max(w.minimumWidth, start.width + dx)
        if (edges & Qt.BottomEdge)
            height = Math.max(w.minimumHeight, start.height + dy)
        if (edges & Qt.LeftEdge) {
            width = Math.max(w.minimumWidth, start.width - dx)
            x = start.x + start.width - width
        }
        if (edges & Qt.TopEdge) {
            height = Math.max(w.minimumHeight, start.height - dy)
            y = start.y + start.height - height
        }
        w.x = x
        w.y = y
        w.width = width
        w.height = height
    }

    Grip {
        objectName: "resizeLeft"
        edges: Qt.LeftEdge
        x: 0; y: frame.grip * 2; width: frame.grip; height: frame.height - frame.grip * 4
    }
    Grip {
        objectName: "resizeRight"
        edges: Qt.RightEdge
        x: frame.width - frame.grip; y: frame.grip * 2; width: frame.grip; height: frame.height - frame.grip * 4
    }
    Grip {
        objectName: "resizeTop"
        edges: Qt.TopEdge
        x: frame.grip * 2; y: 0; width: frame.width - frame.grip * 4; height: frame.grip
    }
    Grip {
        objectName: "resizeBottom"
        edges: Qt.BottomEdge
        x: frame.grip * 2; y: frame.height - frame.grip; width: frame.width - frame.grip * 4; height: frame.grip
    }
    Grip {
        objectName: "resizeTopLeft"
        edges: Qt.LeftEdge | Qt.TopEdge
        x: 0; y: 0; width: frame.grip * 2; height: frame.grip * 2
    }
    Grip {
        objectName: "resizeTopRight"
        edges: Qt.RightEdge | Qt.TopEdge
        x: frame.width - frame.grip * 2; y: 0; width: frame.grip * 2; height: frame.grip * 2
    }
    Grip {
        objectName: "resizeBottomLeft"
        edges: Qt.LeftEdge | Qt.BottomEdge
        x: 0; y: frame.height - frame.grip * 2; width: frame.grip * 2; height: frame.grip * 2
    }
    Grip {
        objectName: "resizeBottomRight"
        edges: Qt.RightEdge | Qt.BottomEdge
        x: frame.width - frame.grip * 2; y: frame.height - frame.grip * 2; width: frame.grip * 2; height: frame.grip * 2
    }
}
