import QtQuick
import Quillmarsh

GalleryRoot {
    RunLogPage {
        anchors.fill: parent
    }
}
