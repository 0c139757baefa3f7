import QtQuick
import QtQuick.Controls
import Quillmarsh

// One record of the run log in the page's column widths. Kept to few items and bindings: a page
// shows a dozen of them as it opens.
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
    readonly property var lefts: host.lefts
    readonly property var tag: host.pageModel.actionTag(actionType, success, undone)
    readonly property string errorKey: success ? "" : host.pageModel.errorKey(errorMessage)
    // Under the source path: the target of a success, the localised error of a failure.
    readonly property string secondLine: success ? targetPath : (errorKey.length > 0 ? L10n.t(errorKey) : "")
    readonly property real blockTop: (height - sourceText.height
                                      - (secondLineText.visible ? secondLineText.height + 2 : 0)) / 2

    objectName: "runLogRow_" + index
    height: 56
    Accessible.role: Accessible.Row
    Accessible.name: [timeCell.text, ruleName, fileCell.text, sourcePath, secondLine, tagCell.text]
                     .filter(text => text.length > 0).join(", ")
    color: index % 2 === 1 ? Theme.subtleFill : "transparent"

    // The cells stand at the columns' left edges; the change cell's one or two lines are
    // centred as a block.
    RunLogCellText {
        id: timeCell

        width: row.widths.time
        leftPadding: 4
        rightPadding: 4
        horizontalAlignment: Text.AlignHCenter
        text: row.host.pageModel.timeText(row.timestamp)
    }
    RunLogCellText {
        x: row.lefts.rule
        width: row.widths.rule
        text: row.ruleName
        textFormat: Text.PlainText
        bold: true
    }
    RunLogCellText {
        id: fileCell

        x: row.lefts.file
        width: row.widths.file
        text: row.sourcePath.split("/").pop()
        textFormat: Text.PlainText
        bold: true
    }
    Text {
        id: sourceText

        x: row.lefts.change + 8
        y: row.blockTop
        width: row.widths.change - 16
        text: row.sourcePath
        elide: Text.ElideMiddle
        font.pixelSize: Theme.captionSize
        color: Theme.textPrimary
    }
    Text {
        id: secondLineText

        objectName: row.success ? "" : "runLogError_" + row.index
        x: row.lefts.change + 8
        y: row.blockTop + sourceText.height + 2
        width: row.widths.change - 16
        visible: row.secondLine.length > 0
        text: row.secondLine
        elide: row.success ? Text.ElideMiddle : Text.ElideRight
        font.pixelSize: Theme.captionSize
        color: row.success ? Theme.textSecondary : row.host.tints.red

        // The raw error as the tooltip of a failure's text, made only on failures.
        // (Added through data, as a handler given only a parent gets no events.)
        Component.onCompleted: {
            if (!row.success)
                data.push(row.host.errorTip.createObject(secondLineText, {shownOn: secondLineText, tip: row.errorMessage}))
        }
    }
    RunLogTag {
        id: tagCell

        objectName: "runLogTag_" + row.index
        x: row.lefts.action + 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.widths.action - 12)
        tint: row.host.tints[row.tag.color]
        text: L10n.t(row.tag.labelKey) + (row.tag.undone ? " (" + L10n.t("undone") + ")" : "")
    }
    Item {
        x: row.lefts.manage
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
