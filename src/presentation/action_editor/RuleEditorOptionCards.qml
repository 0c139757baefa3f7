import QtQuick
import QtQuick.Layouts
import Quillmarsh

// Option cards of equal width side by side (same-name handling, unzip target and post action,
// delete mode): model rows {value, labelKey, descKey, danger}; the chosen card is tinted, the
// destructive ones in red; the chosen value's description below.
ColumnLayout {
    id: cards

    required property string name
    required property var options
    required property string chosen
    signal picked(string value)

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: cards.options
            Rectangle {
                required property var modelData
                readonly property bool isChosen: modelData.value === cards.chosen
                readonly property color tone: modelData.danger ? Theme.danger : Theme.accentText
                objectName: cards.name + "_" + modelData.value
                Layout.fillWidth: true
                implicitHeight: 36
                radius: 6
                color: isChosen ? Qt.rgba(tone.r, tone.g, tone.b, 0.12) : Theme.subtleFill
                border.width: isChosen ? 1.5 : 1
                border.color: isChosen ? tone : Theme.cardBorder
                Accessible.role: Accessible.Button
                Accessible.name: L10n.t(modelData.labelKey)
                Text {
                    anchors.centerIn: parent
                    text: L10n.t(modelData.labelKey)
                    font.pixelSize: Theme.bodySize
                    font.weight: isChosen ? Font.DemiBold : Font.Normal
                    color: isChosen ? tone : Theme.textPrimary
                }
                TapHandler { onTapped: cards.picked(modelData.value) }
            }
        }
    }
    Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.captionSize
        text: {
            const row = cards.options.find(option => option.value === cards.chosen)
            return row && row.descKey ? L10n.t(row.descKey) : ""
        }
        color: {
            const row = cards.options.find(option => option.value === cards.chosen)
            return row && row.danger ? Theme.danger : Theme.textSecondary
        }
        visible: text.length > 0
    }
}
