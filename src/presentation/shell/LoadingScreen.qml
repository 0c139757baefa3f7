import QtQuick
import Quillmarsh

// Shown while the user view model is busy: a ring and a fixed text, the same in both languages.
Rectangle {
    objectName: "loadingScreen"
    color: Theme.pageBackground

    Column {
        anchors.centerIn: parent
        spacing: 16

        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Text {
            text: "正在初始化..."
            color: Theme.bodyColor
            font.pixelSize: Theme.bodySize
        }
    }
}
