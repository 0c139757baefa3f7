import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// One group of the extension picker: its name, its extensions as chips (a user's own group in
// orange, with the "+" that opens its extension input) and the check box of the whole group.
RowLayout {
    id: row

    required property RuleConditionStepState step
    required property string name
    required property var words
    property bool own: false
    property real groupId: 0

    Layout.fillWidth: true
    spacing: 8

    Text {
        Layout.preferredWidth: 90
        elide: Text.ElideRight
        text: row.name
        color: row.own ? Theme.warning : Theme.textSecondary
        font.pixelSize: Theme.captionSize
        font.weight: Font.DemiBold
    }
    Flow {
        Layout.fillWidth: true
        spacing: 4
        Repeater {
            model: row.words
            RuleEditorChip {
                required property string modelData
                objectName: "extChip_" + modelData
                text: "." + modelData
                chosen: row.step.selectedExtensions, row.step.isExtensionSelected(modelData)
                onClicked: row.step.toggleExtension(modelData)
            }
        }
        ToolButton {
            visible: row.own
            objectName: "extGroupAdd_" + row.groupId
            text: "+"
            Accessible.name: L10n.t("addBtn")
            onClicked: row.step.openGroupInput(row.groupId)
        }
    }
    CheckBox {
        objectName: "extGroupTick_" + row.name
        Accessible.name: row.name
        checked: row.step.selectedExtensions, row.step.isGroupTicked(row.words)
        onToggled: row.step.toggleGroup(row.words)
    }
}
