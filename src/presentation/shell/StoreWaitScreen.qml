import QtQuick
import Quillmarsh

// The loading screen of a start that waits for the database's lock, in a window of its own: on
// the opaque base the shell lays its pages on, as the bare window would show white through the
// screen's translucent fill.
Rectangle {
    objectName: "storeWaitScreen"
    color: Theme.base

    LoadingScreen {
        anchors.fill: parent
        waitingForStore: true
    }
}
