import QtQuick
import QtQuick.Controls
import Quillmarsh

// One record of the run log in the page's column widths. Kept to few items: a page shows a
// dozen of them as it opens.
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
    // Under the source path: the target of a success, the localised error of a failure.
    readonly property string secondLine: success ? targetPath : (errorKey.length > 0 ? L10n.t(errorKey) : "")

    objectName: "runLogRow_" + index
    height: 56
    color: index % 2 === 1 ? Theme.subtleFill : "transparent"

    Row {
        anchors.fill: parent

        RunLogCellText {
            width: row.widths.time
            leftPadding: 4
            rightPadding: 4
            horizontalAlignment: Text.AlignHCenter
            text: row.host.pageModel.timeText(row.timestamp)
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
            id: changeCell

            // The one or two lines stand centred as a block.
            readonly property real blockTop: (row.height - sourceText.height
                                         - (secondLineText.visible ? secondLineText.height + 2 : 0)) / 2

            width: row.widths.change
            height: row.height

            Text {
                id: sourceText

                x: 8
                y: changeCell.blockTop
                width: parent.width - 16
                text: row.sourcePath
                elide: Text.ElideMiddle
                font.pixelSize: Theme.captionSize
                color: Theme.textPrimary
            }
            Text {
                id: secondLineText

                objectName: row.success ? "" : "runLogError_" + row.index
                x: 8
                y: changeCell.blockTop + sourceText.height + 2
                width: parent.width - 16
                visible: row.secondLine.length > 0
                text: row.secondLine
                elide: row.success ? Text.ElideMiddle : Text.ElideRight
                font.pixelSize: Theme.captionSize
                color: row.success ? Theme.textSecondary : row.host.tints.red

                // The raw error as the tooltip of a failure's text.
                HoverHandler {
                    enabled: !row.success
                    onHoveredChanged: hovered ? secondLineText.ToolTip.show(row.errorMessage)
                                              : secondLineText.ToolTip.hide()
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
                tint: row.host.tints[row.tag.color]
                text: L10n.t(row.tag.labelKey) + (row.tag.undone ? " (" + L10n.t("undone") + ")" : "")
            }
        }
        Item {
            width: row.widths.manage
            height: row.height

            // An undone record reads "undone" in grey; any other offers the undo link.
            RunLogLink {
                objectName: (row.undone ? "runLogUndone_" : "runLogUndo_") + row.index
                anchors.centerIn: parent
                enabled: !row.undone && row.host.logs.canUndoLogId(row.id)
                text: L10n.t(row.undone ? "undone" : "undo")
                color: row.undone ? Theme.textSecondary : linkColor
                onActivated: row.host.logs.undoLogQml(row.id)
            }
        }
    }
}
