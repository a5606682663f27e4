import QtQuick
import QtTest
import Dorvo

Item {
    id: page
    width: 600
    height: 400

    Component { id: frameComponent; Item { anchors.fill: parent; ResizeFrame { objectName: "frame" } } }

    TestCase {
        name: "ResizeFrame"
        when: windowShown

        function frame() {
            const holder = createTemporaryObject(frameComponent, page)
            return findChild(holder, "frame")
        }

        function test_gripsLineEveryEdgeAndCorner_data() {
            return [
                { tag: "left", name: "resizeLeft", edges: Qt.LeftEdge, cursor: Qt.SizeHorCursor, rect: [0, 12, 6, 376] },
                { tag: "right", name: "resizeRight", edges: Qt.RightEdge, cursor: Qt.SizeHorCursor, rect: [594, 12, 6, 376] },
                { tag: "top", name: "resizeTop", edges: Qt.TopEdge, cursor: Qt.SizeVerCursor, rect: [12, 0, 576, 6] },
                { tag: "bottom", name: "resizeBottom", edges: Qt.BottomEdge, cursor: Qt.SizeVerCursor, rect: [12, 394, 576, 6] },
                { tag: "top left", name: "resizeTopLeft", edges: Qt.LeftEdge | Qt.TopEdge, cursor: Qt.SizeFDiagCursor, rect: [0, 0, 12, 12] },
                { tag: "top right", name: "resizeTopRight", edges: Qt.RightEdge | Qt.TopEdge, cursor: Qt.SizeBDiagCursor, rect: [588, 0, 12, 12] },
                { tag: "bottom left", name: "resizeBottomLeft", edges: Qt.LeftEdge | Qt.BottomEdge, cursor: Qt.SizeBDiagCursor, rect: [0, 388, 12, 12] },
                { tag: "bottom right", name: "resizeBottomRight", edges: Qt.RightEdge | Qt.BottomEdge, cursor: Qt.SizeFDiagCursor, rect: [588, 388, 12, 12] },
            ]
        }

        function test_gripsLineEveryEdgeAndCorner(data) {
            const grip = findChild(frame(), data.name)
            verify(grip, data.name)
            compare(grip.edges, data.edges)
            compare(grip.cursorShape, data.cursor)
            compare([grip.x, grip.y, grip.width, grip.height], data.rect)
            verify(grip.visible)
        }

        function test_followingThePointerKeepsTheMinimumSize_data() {
            // The window starts at (100, 100), 800 × 600, minimum 500 × 400; the pointer travels (dx, dy).
            return [
                { tag: "right grows", edges: Qt.RightEdge, dx: 50, dy: 9, expected: [100, 100, 850, 600] },
                { tag: "bottom shrinks to the minimum", edges: Qt.BottomEdge, dx: 0, dy: -500, expected: [100, 100, 800, 400] },
                { tag: "left grows leftwards", edges: Qt.LeftEdge, dx: -30, dy: 0, expected: [70, 100, 830, 600] },
                { tag: "left stops at the minimum, right edge stays", edges: Qt.LeftEdge, dx: 700, dy: 0, expected: [400, 100, 500, 600] },
                { tag: "top grows upwards", edges: Qt.TopEdge, dx: 0, dy: -20, expected: [100, 80, 800, 620] },
                { tag: "top left both ways", edges: Qt.LeftEdge | Qt.TopEdge, dx: 10, dy: 10, expected: [110, 110, 790, 590] },
                { tag: "bottom right both ways", edges: Qt.RightEdge | Qt.BottomEdge, dx: -400, dy: 40, expected: [100, 100, 500, 640] },
                { tag: "top right", edges: Qt.RightEdge | Qt.TopEdge, dx: 25, dy: 250, expected: [100, 300, 825, 400] },
            ]
        }

        function test_followingThePointerKeepsTheMinimumSize(data) {
            const w = { x: 100, y: 100, width: 800, height: 600, minimumWidth: 500, minimumHeight: 400 }
            frame().follow(w, data.edges, Qt.rect(100, 100, 800, 600), Qt.point(300 + data.dx, 300 + data.dy),
                           Qt.point(300, 300))
            compare([w.x, w.y, w.width, w.height], data.expected)
        }
    }
}
