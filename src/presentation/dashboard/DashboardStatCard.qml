import QtQuick
import QtQuick.Layouts
import Quillmarsh

// A counter of the home page: icon and title on the first line, the value large below.
Rectangle {
    id: card

    property string title
    property string value
    property string glyph
    property color tint: Theme.accentText

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitHeight: 96
    radius: 8
    color: Theme.cardBackground
    border.color: Theme.cardBorder
    Accessible.name: title + " " + value

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        Row {
            spacing: 6

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: card.glyph
                size: 14
                color: Theme.textSecondary
            }
            Text {
                text: card.title
                font.pixelSize: Theme.captionSize
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }
        }
        Text {
            objectName: card.objectName + "Value"
            text: card.value
            font.pixelSize: Theme.titleSize
            font.weight: Font.Bold
            color: card.tint
        }
    }
}
