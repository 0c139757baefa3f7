import QtQuick
import Quillmarsh

GalleryRoot {
    DashboardPage {
        anchors.fill: parent
    }
}
