import QtQuick
import Quillmarsh

// The preset pills of a template parameter of the action editors: a pill is chosen while the
// parameter equals its template; a tap sets the template and rebuilds the parameter's boxes.
Flow {
    id: root

    required property RuleActionStepState step
    required property string key
    required property var presets

    spacing: 4

    Repeater {
        model: root.presets
        RuleEditorChip {
            required property var modelData
            objectName: root.key + "Preset_" + modelData.labelKey
            text: L10n.t(modelData.labelKey)
            chosen: (root.step.editParams[root.key] || "") === modelData.template
            onClicked: root.step.applyPreset(root.key, modelData.template)
        }
    }
}
