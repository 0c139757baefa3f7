import QtQuick
import Quillmarsh

GalleryRoot {
    AgentIntegrationPage {
        anchors.fill: parent
    }
}
