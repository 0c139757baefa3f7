import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The time of a condition: days back (with quick picks) or a date.
ColumnLayout {
    id: root

    required property string value
    required property string op
    signal reported(string value)

    spacing: 10

    TimeInputPanelState {
        id: panel
        value: root.value
        onValueReported: reported => root.reported(reported)
    }

    RowLayout {
        spacing: 6
        RuleEditorChip {
            objectName: "timeRelative"
            text: L10n.t("timeRelative")
            chosen: panel.isRelative
            onClicked: panel.pickRelative()
        }
        RuleEditorChip {
            objectName: "timeSpecificDate"
            text: L10n.t("timeSpecificDate")
            chosen: !panel.isRelative
            onClicked: panel.pickSpecificDate()
        }
    }
    RowLayout {
        spacing: 8
        Text {
            text: L10n.t(panel.operatorLabel(root.op))
            color: Theme.accentText
            font.weight: Font.Bold
            font.pixelSize: Theme.bodySize
        }
        TextField {
            objectName: "timeBox"
            focus: true
            Layout.preferredWidth: panel.isRelative ? 120 : 260
            placeholderText: panel.isRelative ? L10n.t("timeInputDays") : L10n.t("timeInputDate")
            Accessible.name: placeholderText
            text: panel.text
            onTextEdited: panel.editText(text)
        }
        Text {
            visible: panel.isRelative
            text: L10n.t("timeDaysAgoSuffix")
            color: Theme.textSecondary
            font.pixelSize: Theme.bodySize
        }
    }
    Text {
        visible: panel.isRelative
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: L10n.t("timeNote")
        color: Theme.textSecondary
        font.pixelSize: Theme.captionSize
    }
    Flow {
        visible: panel.isRelative
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: L10n.t("timeCommonOptions")
            color: Theme.textSecondary
            font.pixelSize: Theme.captionSize
            height: 26
            verticalAlignment: Text.AlignVCenter
        }
        Repeater {
            model: panel.quickPicks
            RuleEditorChip {
                required property var modelData
                objectName: "timePick" + modelData.days
                text: L10n.t(modelData.labelKey)
                onClicked: panel.editText(String(modelData.days))
            }
        }
    }
}
