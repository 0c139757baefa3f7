import QtQuick
import Quillmarsh

GalleryRoot {
    AppSettingsPage {
        anchors.fill: parent
    }
}
