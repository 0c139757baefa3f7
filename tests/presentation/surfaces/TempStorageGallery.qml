import QtQuick
import Quillmarsh

GalleryRoot {
    TempStoragePage {
        anchors.fill: parent
    }
}
