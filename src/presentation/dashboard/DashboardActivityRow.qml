import QtQuick
import QtQuick.Layouts
import Quillmarsh

// A recent record of the home page: a dot and the file name with its action tag, the full path
// below, the time at the right end.
Item {
    id: row

    property var rules
    required property int index
    required property var timestamp
    required property string actionType
    required property string sourcePath
    required property bool success

    readonly property var look: rules.activity(actionType, success)
    readonly property color tint: rules.palette[look.color]

    objectName: "dashActivity_" + index
    implicitHeight: 60
    Accessible.role: Accessible.ListItem
    Accessible.name: [sourcePath.split("/").pop(), tag.text, sourcePath, timeText.text].join(", ")

    Rectangle {
        visible: row.index > 0
        width: parent.width
        height: 1
        color: Theme.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Rectangle {
            width: 8
            height: 8
            radius: 4
            color: row.tint
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Row {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    width: Math.min(implicitWidth, parent.width - tag.width - parent.spacing)
                    text: row.sourcePath.split("/").pop()
                    elide: Text.ElideRight
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                RunLogTag {
                    id: tag

                    objectName: "dashActivityTag_" + row.index
                    anchors.verticalCenter: parent.verticalCenter
                    tint: row.tint
                    text: L10n.t(row.look.labelKey)
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.sourcePath
                elide: Text.ElideMiddle
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }
        Text {
            id: timeText

            objectName: "dashActivityTime_" + row.index
            text: row.rules.timeText(row.timestamp)
            font.pixelSize: Theme.captionSize
            color: Theme.textSecondary
        }
    }
}
