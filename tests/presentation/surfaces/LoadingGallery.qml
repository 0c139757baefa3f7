import QtQuick
import Quillmarsh

// The loading screen as the window shows it: straight on the opaque base.
Rectangle {
    color: Theme.base

    LoadingScreen {
        anchors.fill: parent
    }
}
