import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The editing overlay of the action step, risen over its lower part: the tab bar, then an
// action template picker, the type list, or the editor page of the entry's type.
Rectangle {
    id: root

    required property RuleActionStepState step
    readonly property string type: step.editType
    readonly property var params: step.editParams
    readonly property bool showsPicker: step.isNewEntry && step.inputMode === "template"

    color: Theme.surface
    radius: 10
    border.color: Theme.cardBorder

    Rectangle { width: parent.width; height: 2; color: Theme.accentText; radius: 1 }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 4
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 10
            spacing: 8
            Repeater {
                model: [{mode: "template", key: "actTabTemplate"}, {mode: "manual", key: "actTabManual"}]
                RuleEditorChip {
                    required property var modelData
                    objectName: "actionTab_" + modelData.mode
                    text: L10n.t(modelData.key)
                    chosen: root.step.inputMode === modelData.mode
                    onClicked: root.step.setInputMode(modelData.mode)
                }
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "actionBack"
                opacity: root.step.backEnabled ? 1 : 0.4
                Accessible.name: L10n.t(root.step.backTooltipKey)
                ToolTip.visible: hovered
                ToolTip.text: L10n.t(root.step.backTooltipKey)
                contentItem: Icon { glyph: "back"; color: Theme.textSecondary }
                onClicked: root.step.back()
            }
            ToolButton {
                objectName: "actionConfirm"
                enabled: root.step.canCommit
                Accessible.name: L10n.t(root.step.confirmTooltipKey)
                ToolTip.visible: hovered
                ToolTip.text: L10n.t(root.step.confirmTooltipKey)
                contentItem: Icon { glyph: "check"; color: root.step.canCommit ? Theme.success : Theme.textDisabled }
                onClicked: root.step.confirm()
            }
            ToolButton {
                objectName: "actionCancel"
                Accessible.name: L10n.t("actBtnCancel")
                ToolTip.visible: hovered
                ToolTip.text: L10n.t("actBtnCancel")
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
                templateKind: "action"
                ownerId: root.step.pickerUserId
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
                    model: root.type.length === 0 ? root.step.typeList : []
                    ItemDelegate {
                        required property var modelData
                        objectName: "actionType_" + modelData.type
                        Layout.fillWidth: true
                        Accessible.name: L10n.t(modelData.labelKey)
                        onClicked: root.step.pickActionType(modelData.type)
                        contentItem: RowLayout {
                            Text {
                                text: modelData.symbol + " " + L10n.t(modelData.labelKey)
                                color: Theme.textPrimary
                                font.pixelSize: Theme.bodySize
                            }
                            Item { Layout.fillWidth: true }
                            Text { text: L10n.t(modelData.descriptionKey); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
                        }
                    }
                }

                ActionCoreEditor {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    visible: root.type.length > 0
                    step: root.step
                }
            }
        }
    }

    InfoBar {
        id: failureBar
        objectName: "actionTemplateFailure"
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
            failureBar.show(L10n.t("templateParseFailedDesc", {error: error}), "error")
        }
    }
}
