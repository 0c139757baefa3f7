import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The editing overlay of the condition step, docked over its lower part: the tab bar, then a
// condition template picker or the panel of the step (type, operator, value).
Rectangle {
    id: root

    required property RuleConditionStepState step
    readonly property var node: step.editNode
    readonly property string type: node.type || "name"
    readonly property bool showsPicker: step.isNewNode && step.inputMode === "template"

    color: Theme.surface
    radius: 10
    border.color: Theme.cardBorder

    Rectangle { width: parent.width; height: 2; color: Theme.accentText; radius: 1 }

    // A row of the type or operator list; the chosen one takes the tint of a chosen chip, on
    // which its accent label reads (the control set's accent tint does not).
    component ChoiceRow: ItemDelegate {
        id: choice

        background: Rectangle {
            radius: 4
            color: choice.highlighted ? Qt.rgba(Theme.accentText.r, Theme.accentText.g, Theme.accentText.b, 0.14)
                 : choice.hovered ? Theme.subtleFill : "transparent"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 4
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            Repeater {
                model: [{mode: "template", key: "tabFromTemplate"}, {mode: "manual", key: "tabManual"}]
                RuleEditorChip {
                    required property var modelData
                    objectName: "conditionTab_" + modelData.mode
                    text: L10n.t(modelData.key)
                    chosen: root.step.inputMode === modelData.mode
                    onClicked: root.step.setInputMode(modelData.mode)
                }
            }
            Text {
                visible: root.step.inputMode === "manual"
                text: root.step.typeIcon(root.node.type || "")
                font.pixelSize: Theme.bodyLargeSize
            }
            Text {
                visible: root.step.inputMode === "manual"
                text: L10n.t(root.step.stepTitleKey)
                color: Theme.textPrimary
                font.pixelSize: Theme.bodyLargeSize
                font.weight: Font.DemiBold
            }
            Row {
                id: dots
                objectName: "conditionStepDots"
                readonly property int current: root.step.stepDots.indexOf(root.step.editStep)
                visible: root.step.inputMode === "manual"
                spacing: 3
                Repeater {
                    model: root.step.stepDots
                    Row {
                        id: dotCell
                        required property int index
                        readonly property int current: dots.current
                        spacing: 3
                        // The connector from the dot before: green after a green dot.
                        Rectangle {
                            visible: dotCell.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 2
                            color: dotCell.index - 1 < dotCell.current ? Theme.success : Theme.cardBorder
                        }
                        Rectangle {
                            objectName: "conditionStepDot" + dotCell.index
                            width: 8
                            height: 8
                            radius: 4
                            color: dotCell.index === dotCell.current ? Theme.accentText
                                 : dotCell.index < dotCell.current ? Theme.success : Theme.cardBorder
                        }
                    }
                }
            }
            Text {
                objectName: "conditionMultiSelect"
                text: root.step.inputMode === "manual" && root.step.editStep === "value"
                      && (root.type === "ext" || root.type === "contentKeyword") ? L10n.t("tipMultiSelect") : ""
                color: Theme.accentText
                font.pixelSize: Theme.captionSize
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "conditionBack"
                visible: root.step.inputMode === "manual"
                enabled: root.step.editStep !== "type"
                Accessible.name: L10n.t("tipPrevStep")
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("tipPrevStep")
                contentItem: Icon { glyph: "back"; color: Theme.textSecondary }
                onClicked: root.step.goBack()
            }
            ToolButton {
                objectName: "conditionConfirm"
                visible: root.step.inputMode === "manual"
                enabled: root.step.canCommit
                Accessible.name: L10n.t("tipConfirm")
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("tipConfirm")
                contentItem: Icon { glyph: "check"; color: root.step.canCommit ? Theme.success : Theme.textDisabled }
                onClicked: root.step.confirm()
            }
            ToolButton {
                objectName: "conditionCancel"
                Accessible.name: L10n.t("tipCancel")
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("tipCancel")
                contentItem: Icon { glyph: "close"; color: Theme.danger }
                onClicked: root.step.closeOverlay()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.showsPicker
            visible: active
            sourceComponent: TemplatePickerTab {
                templateKind: "condition"
                ownerId: root.step.ownerUserId
                onPicked: (picker, index) => root.step.pickTemplate(picker, index)
            }
        }

        ScrollView {
            id: scroller
            visible: !root.showsPicker
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: scroller.availableWidth - 24
                x: 12
                spacing: 4

                Repeater {
                    model: root.step.editStep === "type" ? root.step.conditionTypes() : []
                    ChoiceRow {
                        id: typeRow
                        required property var modelData
                        objectName: "conditionType_" + modelData.type
                        Layout.fillWidth: true
                        highlighted: root.node.type === modelData.type
                        Accessible.name: L10n.t(modelData.labelKey)
                        onClicked: root.step.pickType(modelData.type)
                        contentItem: RowLayout {
                            Text {
                                text: modelData.icon + " " + L10n.t(modelData.labelKey)
                                color: typeRow.highlighted ? Theme.accentText : Theme.textPrimary
                                font.weight: typeRow.highlighted ? Font.Bold : Font.Normal
                                font.pixelSize: Theme.bodySize
                            }
                            Item { Layout.fillWidth: true }
                            Text { text: L10n.t(modelData.descKey); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
                        }
                    }
                }

                Text {
                    visible: root.step.editStep === "op" && root.type === "name"
                    text: L10n.t("nameOnlyHint")
                    color: Theme.textSecondary
                    font.pixelSize: Theme.captionSize
                }
                Repeater {
                    model: root.step.editStep === "op" ? root.step.operatorsFor(root.type) : []
                    ChoiceRow {
                        id: opRow
                        required property string modelData
                        objectName: "conditionOp_" + modelData
                        Layout.fillWidth: true
                        highlighted: root.node.op === modelData
                        Accessible.name: L10n.t(root.step.operatorLabelKey(modelData))
                        onClicked: root.step.pickOperator(modelData)
                        contentItem: RowLayout {
                            Text {
                                text: L10n.t(root.step.operatorLabelKey(modelData))
                                color: opRow.highlighted ? Theme.accentText : Theme.textPrimary
                                font.weight: opRow.highlighted ? Font.Bold : Font.Normal
                                font.pixelSize: Theme.bodySize
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: root.step.operatorDescriptionKey(modelData).length > 0
                                      ? L10n.t(root.step.operatorDescriptionKey(modelData)) : ""
                                color: Theme.textSecondary
                                font.pixelSize: Theme.captionSize
                            }
                        }
                    }
                }

                Loader {
                    Layout.fillWidth: true
                    active: root.step.editStep === "value"
                    visible: active
                    sourceComponent: root.type === "ext" ? extPanel
                                   : root.type === "size" ? sizePanel
                                   : root.type === "mtime" || root.type === "ctime" ? timePanel
                                   : root.type === "contentKeyword" ? keywordPanel
                                   : root.type === "fileAttributes" ? attributesPanel
                                   : root.type === "pathExclude" ? folderPanel : textPanel
                }
            }
        }
    }

    Component { id: extPanel; ConditionExtensionPicker { step: root.step } }
    Component {
        id: sizePanel
        SizeInputPanel {
            value: root.node.value || ""
            presets: root.step.presetsForType("size")
            onReported: value => root.step.setNodeValue(value)
            onCommit: root.step.commitNow()
        }
    }
    Component {
        id: timePanel
        TimeInputPanel {
            value: root.node.value || ""
            op: root.node.op || "before"
            onReported: value => root.step.setNodeValue(value)
        }
    }
    Component {
        id: keywordPanel
        ContentKeywordPanel { value: root.node.value || ""; onReported: value => root.step.setNodeValue(value) }
    }
    Component {
        id: attributesPanel
        FileAttributesPanel { value: root.node.value || ""; onReported: value => root.step.setNodeValue(value) }
    }
    Component {
        id: folderPanel
        ColumnLayout {
            spacing: 6
            Text { text: L10n.t("pathExcludeHint"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
            Rectangle {
                objectName: "pathExcludeRow"
                Layout.fillWidth: true
                implicitHeight: 40
                radius: 6
                color: Theme.subtleFill
                border.color: Theme.cardBorder
                Accessible.role: Accessible.Button
                Accessible.name: L10n.t("pathExcludeBrowse")
                TapHandler { onTapped: excludePicker.pick() }
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    Icon { glyph: "folder"; color: Theme.accentText }
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideMiddle
                        text: (root.node.value || "").length > 0 ? root.node.value : L10n.t("pathExcludePlaceholder")
                        color: (root.node.value || "").length > 0 ? Theme.textPrimary : Theme.textSecondary
                        font.pixelSize: Theme.bodySize
                    }
                    Text { text: L10n.t("pathExcludeBrowse"); color: Theme.accentText; font.pixelSize: Theme.bodySize }
                }
            }
            PathPicker {
                id: excludePicker
                title: L10n.t("pathExcludeDialogTitle")
                startFolder: root.node.value || ""
                onPicked: paths => root.step.editValueText(paths[0])
            }
        }
    }
    Component {
        id: textPanel
        ColumnLayout {
            readonly property bool regex: root.type === "name" && root.node.op === "matches"
            spacing: 6
            Text {
                visible: root.type === "name" && !parent.regex
                text: L10n.t("nameTextOnlyHint")
                color: Theme.textSecondary
                font.pixelSize: Theme.captionSize
            }
            TextField {
                objectName: "conditionValueText"
                focus: true
                Layout.fillWidth: true
                placeholderText: parent.regex ? L10n.t("regexPlaceholder")
                               : root.type === "name" ? L10n.t("keywordPlaceholder") : L10n.t("valuePlaceholder")
                Accessible.name: placeholderText
                text: root.step.valueText
                onTextEdited: root.step.editValueText(text)
                onAccepted: root.step.submitValueText(text)
            }
            RowLayout {
                visible: parent.regex
                spacing: 16
                Button {
                    objectName: "regexAiChat"
                    flat: true
                    text: L10n.t("writeWithDeepSeek")
                    Accessible.name: text
                    onClicked: root.step.openRegexHelp("aiChat")
                }
                Button {
                    objectName: "regexTutorial"
                    flat: true
                    text: L10n.t("regexTutorial")
                    Accessible.name: text
                    onClicked: root.step.openRegexHelp("tutorial")
                }
            }
        }
    }

    InfoBar {
        id: failureBar
        objectName: "conditionTemplateFailure"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        visible: false
        duration: 5000
    }
    Connections {
        target: root.step
        function onTemplateParseFailed(error) {
            failureBar.title = L10n.t("templateParseFailed")
            failureBar.show(L10n.t("templateParseFailedDesc", {error: ""}) + " " + error, "error")
        }
    }
}
