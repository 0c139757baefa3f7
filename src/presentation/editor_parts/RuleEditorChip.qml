import QtQuick
import QtQuick.Controls
import Quillmarsh

// A small rounded chip of the rule editors: a preset, an extension, a recent folder, a
// variable; tinted with an accent border while chosen, red instead of the accent when asked.
AbstractButton {
    id: chip

    property bool chosen: false
    property bool danger: false
    property string tip: ""
    readonly property color tone: danger ? Theme.danger : Theme.accentText

    implicitHeight: 26
    implicitWidth: label.implicitWidth + 20
    Accessible.name: text
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip

    background: Rectangle {
        radius: 13
        color: chip.chosen ? Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, 0.14) : Theme.subtleFill
        border.width: chip.chosen ? 1 : 0
        border.color: chip.tone
    }
    contentItem: Text {
        id: label
        text: chip.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.captionSize
        font.weight: chip.chosen ? Font.DemiBold : Font.Normal
        color: chip.chosen ? chip.tone : Theme.textPrimary
    }
}
