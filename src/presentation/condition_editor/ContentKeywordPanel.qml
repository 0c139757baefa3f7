import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The keywords of a content condition: up to five chips and an input that takes several.
ColumnLayout {
    id: root

    required property string value
    signal reported(string value)

    spacing: 8

    ContentKeywordPanelState {
        id: panel
        value: root.value
        onValueReported: reported => root.reported(reported)
    }

    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: panel.keywords
            RuleEditorChip {
                required property string modelData
                required property int index
                objectName: "keyword" + index
                text: modelData + "  ×"
                chosen: true
                onClicked: panel.removeKeyword(index)
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        TextField {
            objectName: "keywordInput"
            focus: true
            Layout.fillWidth: true
            placeholderText: L10n.t("ckPlaceholder")
            Accessible.name: placeholderText
            text: panel.inputText
            onTextEdited: panel.inputText = text
            onAccepted: panel.addKeyword()
        }
        Button {
            objectName: "keywordAdd"
            text: L10n.t("addBtn")
            Accessible.name: text
            enabled: panel.canAdd
            onClicked: panel.addKeyword()
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: L10n.t("ckHint")
            color: Theme.textSecondary
            font.pixelSize: Theme.captionSize
        }
        Text {
            objectName: "keywordCount"
            text: L10n.t("ckCount", {n: panel.keywords.length})
            color: panel.isFull ? Theme.danger : Theme.textSecondary
            font.weight: panel.isFull ? Font.Bold : Font.Normal
            font.pixelSize: Theme.captionSize
        }
    }
}
