import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// One report of the feedback list: status bar, title, status badge, time, reply dot and bin.
AbstractButton {
    id: card

    required property var modelData
    required property int index
    readonly property string statusText: modelData.statusKey.length > 0 ? L10n.t(modelData.statusKey)
                                                                         : modelData.status
    readonly property color statusColor: Theme.tags[modelData.statusTag]
    signal opened
    signal deleteRequested

    objectName: "feedbackCard" + index
    Accessible.name: modelData.title
    implicitHeight: 68
    hoverEnabled: true
    onClicked: opened()

    background: Rectangle {
        radius: 6
        color: card.hovered ? Theme.subtleFill : Theme.cardBackground
        border.color: Theme.cardBorder
    }

    contentItem: RowLayout {
        spacing: 12

        Rectangle {
            Layout.fillHeight: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            Layout.leftMargin: 6
            implicitWidth: 4
            radius: 2
            color: card.statusColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6

            Text {
                Layout.fillWidth: true
                text: card.modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.bodyLargeSize
                color: Theme.textPrimary
            }
            RowLayout {
                spacing: 10

                Rectangle {
                    implicitWidth: badge.implicitWidth + 12
                    implicitHeight: badge.implicitHeight + 4
                    radius: 3
                    color: Qt.rgba(card.statusColor.r, card.statusColor.g, card.statusColor.b, 0.12)

                    Text {
                        id: badge

                        objectName: "feedbackStatus" + card.index
                        anchors.centerIn: parent
                        text: card.statusText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.captionSize
                        color: card.statusColor
                    }
                }
                Text {
                    text: card.modelData.created
                    font.pixelSize: Theme.captionSize
                    color: Theme.textSecondary
                }
            }
        }
        Rectangle {
            objectName: "feedbackReplyDot" + card.index
            visible: card.modelData.replied
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: "#FF4500"
        }
        ToolButton {
            objectName: "feedbackDelete" + card.index
            Accessible.name: L10n.t("delete")
            Layout.rightMargin: 6
            onClicked: card.deleteRequested()
            contentItem: Icon { glyph: "delete"; size: 18; color: Theme.danger }
        }
    }
}
