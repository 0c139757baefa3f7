import QtQuick
import QtQuick.Layouts
import Quillmarsh

// The findings under a warning notice, one line each behind a small orange warning sign.
ColumnLayout {
    id: findingList

    property var findings: []

    spacing: 4

    Repeater {
        model: findingList.findings

        RowLayout {
            required property string modelData
            objectName: "noticeFinding"
            Layout.fillWidth: true
            spacing: 6

            Icon {
                objectName: "noticeFindingIcon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                glyph: "warning"
                size: 12
                color: Theme.warning
            }
            Text {
                objectName: "noticeFindingText"
                Layout.fillWidth: true
                text: modelData
                wrapMode: Text.Wrap
                font.pixelSize: Theme.captionSize
                color: Theme.textPrimary
            }
        }
    }
}
