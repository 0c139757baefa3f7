import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Read-only and hidden of an attributes action: each added, removed or (unticked) left alone.
ColumnLayout {
    id: root

    required property string value
    signal reported(string value)

    spacing: 6

    FileAttributesActionPanelState {
        id: panel
        value: root.value
        onValueReported: reported => root.reported(reported)
    }

    Repeater {
        model: [{attribute: "readOnly", labelKey: "actAttrReadOnly"}, {attribute: "hidden", labelKey: "actAttrHidden"}]
        RowLayout {
            required property var modelData
            readonly property string mode: modelData.attribute === "readOnly" ? panel.readOnlyMode : panel.hiddenMode
            spacing: 8
            CheckBox {
                objectName: "actAttrCheck_" + modelData.attribute
                text: L10n.t(modelData.labelKey)
                Accessible.name: text
                checked: parent.mode.length > 0
                onToggled: panel.setChecked(modelData.attribute, checked)
            }
            RuleEditorChip {
                objectName: "actAttrAdd_" + modelData.attribute
                visible: parent.mode.length > 0
                text: L10n.t("actAttrAdd")
                chosen: parent.mode === "add"
                onClicked: panel.setMode(modelData.attribute, "add")
            }
            RuleEditorChip {
                objectName: "actAttrRemove_" + modelData.attribute
                visible: parent.mode.length > 0
                text: L10n.t("actAttrRemove")
                chosen: parent.mode === "remove"
                onClicked: panel.setMode(modelData.attribute, "remove")
            }
        }
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: L10n.t("attrHint")
        color: Theme.textSecondary
        font.pixelSize: Theme.captionSize
    }
}
