import QtQuick
import Quillmarsh

// The main shell as the window shows it: title bar, navigation with the page stand-ins and the
// status bar.
GalleryRoot {
    MainShell {
        anchors.fill: parent
    }
}
