import QtQuick

// The banner that offers an update; empty while there is none.
Item {
    implicitHeight: 0
}
