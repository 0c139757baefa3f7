import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The block editor of a template parameter: variable blocks with a close mark between
// segment boxes, then the presets given (the sub-folder's; the rename and create-folder
// presets stand above the editor) and the variable chips of the mode, and the preview under
// the box.
ColumnLayout {
    id: root

    required property RuleActionStepState step
    required property string key
    property bool renameMode: false
    property var presets: []
    readonly property string templateText: step.editParams[key] || ""
    // Redrawn by count, so that a box being typed in stays while its text changes the template.
    readonly property var blocks: step.editParams, step.templateBlocks(key)

    spacing: 6

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 16
        radius: 6
        color: "transparent"
        border.color: Theme.cardBorder

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 8
            spacing: 6

            Flow {
                Layout.fillWidth: true
                Layout.minimumHeight: 36
                spacing: 4
                Repeater {
                    model: root.blocks.length
                    Loader {
                        required property int index
                        readonly property var block: root.blocks[index] || {isToken: true, text: "", labelKey: ""}
                        sourceComponent: block.isToken ? tokenBlock : segmentBox
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider; visible: root.presets.length > 0 }
            TemplatePresetPills {
                Layout.fillWidth: true
                visible: root.presets.length > 0
                step: root.step
                key: root.key
                presets: root.presets
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: root.step.chipTokens(root.renameMode)
                    RuleEditorChip {
                        required property string modelData
                        objectName: root.key + "Chip_" + modelData
                        text: "[" + L10n.t(root.step.tokenLabelKey(modelData)) + "] +"
                        onClicked: root.step.addDynamicBlock(root.key, modelData)
                    }
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        Text { text: L10n.t("actPreview"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
        Text {
            objectName: root.key + "Preview"
            Layout.fillWidth: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: L10n.language, root.step.previewOf(root.templateText, root.renameMode)
            color: Theme.accentText
            font.bold: true
            font.pixelSize: Theme.captionSize
        }
    }

    Component {
        id: tokenBlock
        Rectangle {
            readonly property var block: parent.block
            implicitWidth: tokenRow.implicitWidth + 12
            implicitHeight: 26
            radius: 4
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
            border.color: Theme.accentText
            RowLayout {
                id: tokenRow
                anchors.centerIn: parent
                spacing: 4
                Text {
                    text: block.labelKey.length > 0 ? L10n.t(block.labelKey) : block.text
                    color: Theme.accentText
                    font.pixelSize: Theme.captionSize
                }
                ToolButton {
                    objectName: root.key + "Remove_" + block.text
                    implicitWidth: 16
                    implicitHeight: 16
                    padding: 0
                    Accessible.name: L10n.t("tipCancel")
                    contentItem: Icon { glyph: "close"; size: 12; color: Theme.accentText }
                    onClicked: root.step.removeDynamicBlock(root.key, block.text)
                }
            }
        }
    }
    Component {
        id: segmentBox
        TextField {
            id: segmentField
            readonly property var block: parent.block
            objectName: block.boxKey
            Accessible.name: block.boxKey
            placeholderText: "..."
            // Seen at rest: a faint frame as tall as a block, wide enough for its "..." while
            // empty, so a user finds where to type after the last block.
            implicitHeight: 26
            topPadding: 2
            bottomPadding: 2
            leftPadding: 6
            rightPadding: 6
            implicitWidth: Math.min(200, Math.max(contentWidth, placeholderMetrics.advanceWidth) + leftPadding + rightPadding + 2)
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.color: segmentField.activeFocus ? Theme.accentText : Theme.textDisabled
            }
            TextMetrics { id: placeholderMetrics; font: segmentField.font; text: "..." }
            text: root.step.segmentText(block.boxKey) || block.text
            onTextEdited: {
                const result = root.step.editSegment(root.key, block.boxKey, text, cursorPosition)
                if (result.text !== text) {
                    text = result.text
                    cursorPosition = result.caret
                }
            }
        }
    }
}
