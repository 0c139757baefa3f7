import QtQuick
import QtQuick.Layouts
import Quillmarsh

// The content of a workspace dialog, drawn from its request: the text, fact lines, source
// folders, an orange warning, and a run's result (success, failures, no match).
ColumnLayout {
    property var request: ({})

    spacing: 8

    Text {
        Layout.fillWidth: true
        visible: text.length > 0
        text: request.content || ""
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
        color: Theme.bodyColor
    }
    Repeater {
        model: request.lines || []

        Text {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            // Lines carry the user's folders: plain text.
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            font.pixelSize: Theme.bodySize
            color: Theme.textPrimary
        }
    }
    Repeater {
        model: request.folders || []

        RowLayout {
            required property string modelData
            Layout.fillWidth: true
            spacing: 6

            Icon { glyph: "folder"; size: 14; color: Theme.textSecondary }
            Text {
                Layout.fillWidth: true
                text: modelData
                elide: Text.ElideMiddle
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
        }
    }
    Text {
        Layout.fillWidth: true
        visible: text.length > 0
        text: request.warningText || ""
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
        color: Theme.warning
    }
    RowLayout {
        visible: (request.successText || "").length > 0
        spacing: 6

        Icon { glyph: "success"; size: 16; color: Theme.success }
        Text { text: request.successText || ""; font.pixelSize: Theme.bodySize; color: Theme.textPrimary }
    }
    RowLayout {
        visible: (request.failedText || "").length > 0
        spacing: 6

        Icon { glyph: "error"; size: 16; color: Theme.danger }
        Text { text: request.failedText || ""; font.pixelSize: Theme.bodySize; color: Theme.danger }
    }
    Repeater {
        model: request.failureLines || []

        Text {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            elide: Text.ElideRight
            font.pixelSize: Theme.captionSize
            color: Theme.danger
        }
    }
    Text {
        visible: text.length > 0
        text: request.noMatchText || ""
        font.pixelSize: Theme.bodySize
        color: Theme.textSecondary
    }
}
