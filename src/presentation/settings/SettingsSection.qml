import QtQuick
import QtQuick.Layouts
import Quillmarsh

// One titled section of the settings page.
ColumnLayout {
    property string title
    default property alias content: body.data

    spacing: 10

    Text {
        text: parent.title
        font.pixelSize: Theme.subtitleSize
        font.bold: true
        color: Theme.textPrimary
    }
    ColumnLayout {
        id: body

        Layout.fillWidth: true
        Layout.leftMargin: 4
        spacing: 8
    }
}
