import QtQuick
import QtQuick.Window

// Whether decorative motion that never ends may run where this item sits: only while it is shown
// in the active window. In a window in the background, minimised, covered by the window the
// person works in, or hidden in the tray, it pauses, and the window draws no frames for it.
Item {
    readonly property bool open: visible && Window.active && Window.visibility !== Window.Minimized
                                 && Window.visibility !== Window.Hidden
}
