import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The size of a condition: a whole number with KB, MB or GB, and preset chips that commit.
ColumnLayout {
    id: root

    required property string value
    required property var presets
    signal reported(string value)
    signal commit

    spacing: 10

    SizeInputPanelState {
        id: panel
        value: root.value
        presets: root.presets
        onValueReported: reported => root.reported(reported)
        onCommitRequested: root.commit()
    }

    RowLayout {
        spacing: 8
        TextField {
            objectName: "sizeNumber"
            focus: true
            Layout.preferredWidth: 160
            placeholderText: L10n.t("sizeInputPlaceholder")
            Accessible.name: placeholderText
            text: panel.numberText
            validator: RegularExpressionValidator { regularExpression: /\d*/ }
            onTextEdited: panel.editNumber(text)
        }
        Repeater {
            model: ["KB", "MB", "GB"]
            RuleEditorChip {
                required property string modelData
                objectName: "sizeUnit" + modelData
                text: modelData
                chosen: panel.unit === modelData
                onClicked: panel.pickUnit(modelData)
            }
        }
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        visible: root.presets.length > 0
        Repeater {
            model: root.presets
            RuleEditorChip {
                required property var modelData
                required property int index
                objectName: "sizePreset" + index
                text: modelData.isKey ? L10n.t(modelData.display) : modelData.display
                onClicked: panel.pickPreset(index)
            }
        }
    }
}
