import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Read-only and hidden of a condition: each required, refused or (unticked) ignored.
ColumnLayout {
    id: root

    required property string value
    signal reported(string value)

    spacing: 6

    FileAttributesPanelState {
        id: panel
        value: root.value
        onValueReported: reported => root.reported(reported)
    }

    Repeater {
        model: [{attribute: "readOnly", labelKey: "attrReadOnly"}, {attribute: "hidden", labelKey: "attrHidden"}]
        RowLayout {
            required property var modelData
            readonly property string attrState: modelData.attribute === "readOnly" ? panel.readOnly : panel.hidden
            spacing: 8
            CheckBox {
                objectName: "attrCheck_" + modelData.attribute
                text: L10n.t(modelData.labelKey)
                Accessible.name: text
                checked: parent.attrState !== "ignore"
                onToggled: panel.setChecked(modelData.attribute, checked)
            }
            Switch {
                objectName: "attrSwitch_" + modelData.attribute
                visible: parent.attrState !== "ignore"
                text: parent.attrState === "true" ? L10n.t("attrYes") : L10n.t("attrNo")
                Accessible.name: L10n.t(modelData.labelKey)
                checked: parent.attrState === "true"
                onToggled: panel.setRequired(modelData.attribute, checked)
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
