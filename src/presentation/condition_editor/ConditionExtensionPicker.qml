import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The extension picker of a file type condition: the built-in groups, the user's own groups
// (in orange, with their "+" input), and the row that names a new group.
ColumnLayout {
    id: root

    required property RuleConditionStepState step

    spacing: 8

    Repeater {
        model: root.step.builtInExtensionGroups()
        ConditionExtensionGroupRow {
            required property var modelData
            step: root.step
            name: L10n.t(modelData.labelKey)
            words: modelData.words
        }
    }
    Repeater {
        model: root.step.customGroups
        ConditionExtensionGroupRow {
            required property var modelData
            step: root.step
            name: modelData.name
            words: modelData.words
            own: true
            groupId: modelData.id
        }
    }

    RowLayout {
        spacing: 8
        Button {
            objectName: "extNewGroup"
            visible: !root.step.groupInputOpen || root.step.groupInputId !== -1
            text: L10n.t("newGroup")
            Accessible.name: text
            flat: true
            onClicked: root.step.openGroupInput(-1)
        }
        TextField {
            id: newGroupName
            objectName: "extNewGroupName"
            visible: root.step.groupInputOpen && root.step.groupInputId === -1
            // Room for the whole hint.
            Layout.preferredWidth: Math.max(200, groupNameHint.advanceWidth + leftPadding + rightPadding + 8)
            placeholderText: L10n.t("groupNamePlaceholder")
            Accessible.name: placeholderText
            text: root.step.newGroupNameText
            onTextEdited: root.step.newGroupNameText = text
            onAccepted: root.step.createNewGroup()
            TextMetrics { id: groupNameHint; font: newGroupName.font; text: newGroupName.placeholderText }
        }
        ToolButton {
            objectName: "extNewGroupConfirm"
            visible: root.step.groupInputOpen && root.step.groupInputId === -1
            Accessible.name: L10n.t("tipConfirm")
            contentItem: Icon { glyph: "check"; color: Theme.success }
            onClicked: root.step.createNewGroup()
        }
        ToolButton {
            objectName: "extNewGroupCancel"
            visible: root.step.groupInputOpen && root.step.groupInputId === -1
            Accessible.name: L10n.t("tipCancel")
            contentItem: Icon { glyph: "close"; color: Theme.danger }
            onClicked: root.step.closeGroupInput()
        }
    }

    RowLayout {
        visible: root.step.groupInputOpen && root.step.groupInputId !== -1
        Layout.fillWidth: true
        spacing: 8
        TextField {
            objectName: "extGroupExtensions"
            Layout.fillWidth: true
            placeholderText: L10n.t("condExtInputHint")
            Accessible.name: placeholderText
            text: root.step.groupExtensionsText
            onTextEdited: root.step.groupExtensionsText = text
            onAccepted: root.step.appendExtensionsToGroup(root.step.groupInputId)
        }
        ToolButton {
            objectName: "extGroupExtensionsAdd"
            enabled: root.step.groupExtensionsText.trim().length > 0
            Accessible.name: L10n.t("addBtn")
            ToolTip.visible: hovered
            ToolTip.text: L10n.t("addBtn")
            contentItem: Icon { glyph: "add"; color: Theme.accentText }
            onClicked: root.step.appendExtensionsToGroup(root.step.groupInputId)
        }
        ToolButton {
            objectName: "extGroupExtensionsClose"
            Accessible.name: L10n.t("closeBtn")
            ToolTip.visible: hovered
            ToolTip.text: L10n.t("closeBtn")
            contentItem: Icon { glyph: "close"; color: Theme.textSecondary }
            onClicked: root.step.closeGroupInput()
        }
    }
}
