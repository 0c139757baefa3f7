import QtQuick
import QtQuick.Controls
import Quillmarsh

// One record of the run log in the page's column widths.
Rectangle {
    id: row

    property var host
    required property int index
    required property var id
    required property var timestamp
    required property string ruleName
    required property string actionType
    required property string sourcePath
    required property string targetPath
    required property bool success
    required property bool undone
    required property string errorMessage

    readonly property var widths: host.widths
    readonly property var tag: host.pageModel.actionTag(actionType, success, undone)
    readonly property string errorKey: success ? "" : host.pageModel.errorKey(errorMessage)

    objectName: "runLogRow_" + index
    height: 56
    color: index % 2 === 1 ? Theme.subtleFill : "transparent"

    Row {
        anchors.fill: parent

        Item {
            width: row.widths.time
            height: row.height

            Text {
                anchors.fill: parent
                anchors.margins: 4
                text: row.host.pageModel.timeText(row.timestamp)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
        }
        RunLogCellText {
            width: row.widths.rule
            text: row.ruleName
            bold: true
        }
        RunLogCellText {
            width: row.widths.file
            text: row.sourcePath.split("/").pop()
            bold: true
        }
        Item {
            width: row.widths.change
            height: row.height

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    width: parent.width
                    text: row.sourcePath
                    elide: Text.ElideMiddle
                    font.pixelSize: Theme.captionSize
                    color: Theme.textPrimary
                }
                Text {
                    width: parent.width
                    visible: row.success && row.targetPath.length > 0
                    text: row.targetPath
                    elide: Text.ElideMiddle
                    font.pixelSize: Theme.captionSize
                    color: Theme.textSecondary
                }
                Text {
                    id: errorText

                    objectName: "runLogError_" + row.index
                    width: parent.width
                    visible: row.errorKey.length > 0
                    text: row.errorKey.length > 0 ? L10n.t(row.errorKey) : ""
                    elide: Text.ElideRight
                    font.pixelSize: Theme.captionSize
                    color: row.host.pageModel.palette.red
                    ToolTip.visible: errorHover.hovered
                    ToolTip.text: row.errorMessage

                    HoverHandler { id: errorHover }
                }
            }
        }
        Item {
            width: row.widths.action
            height: row.height

            RunLogTag {
                objectName: "runLogTag_" + row.index
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 12)
                tint: row.host.pageModel.palette[row.tag.color]
                text: L10n.t(row.tag.labelKey) + (row.tag.undone ? " (" + L10n.t("undone") + ")" : "")
            }
        }
        Item {
            width: row.widths.manage
            height: row.height

            Text {
                objectName: "runLogUndone_" + row.index
                anchors.centerIn: parent
                visible: row.undone
                text: L10n.t("undone")
                font.pixelSize: Theme.bodySize
                color: Theme.textSecondary
            }
            RunLogLink {
                objectName: "runLogUndo_" + row.index
                anchors.centerIn: parent
                visible: !row.undone
                enabled: row.host.logs.canUndoLogId(row.id)
                text: L10n.t("undo")
                onActivated: row.host.logs.undoLogQml(row.id)
            }
        }
    }
}
