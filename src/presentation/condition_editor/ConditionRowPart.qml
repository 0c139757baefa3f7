import QtQuick
import Quillmarsh

// One clickable part of a condition row (its type, operator or value): a tap opens the editing
// overlay at that part's step, and the part is lit while the overlay edits it.
Text {
    required property RuleConditionStepState step
    // The group path of the row's list and the row's position in it.
    required property var path
    required property int row
    required property string part
    required property color accentText
    readonly property bool lit: step.overlayOpen, step.editStep, step.editIndex, step.isPartHighlighted(row, part)

    font.pixelSize: Theme.bodySize
    Accessible.role: Accessible.Button
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        z: -1
        radius: 4
        visible: parent.lit
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
        border.color: parent.accentText
    }
    TapHandler { onTapped: parent.step.editCondition(parent.path, parent.row, parent.part) }
}
