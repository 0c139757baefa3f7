import QtQuick
import Quillmarsh

GalleryRoot {
    CustomTitleBar {
        anchors.left: parent.left
        anchors.right: parent.right
    }
}
