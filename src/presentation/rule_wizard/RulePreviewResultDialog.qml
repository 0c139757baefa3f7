import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The result of a test run: the matching files (the list ends at 20) or the no-match picture.
Popup {
    id: dialog

    property var matches: []

    modal: true
    padding: 20
    width: Math.min(600, parent ? parent.width - 40 : 600)
    height: Math.min(400, parent ? parent.height - 40 : 400)
    background: Rectangle {
        radius: 8
        color: Theme.base
        border.color: Theme.divider
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Text {
            text: L10n.t("previewResult")
            font.pixelSize: Theme.subtitleSize
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            visible: dialog.matches.length > 0
            text: L10n.t("previewMatchCount", {count: String(dialog.matches.length)})
            font.weight: Font.Bold
            font.pixelSize: Theme.bodySize
            color: Theme.textPrimary
        }
        ListView {
            objectName: "previewMatches"
            visible: dialog.matches.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: dialog.matches
            delegate: Text {
                required property string modelData
                width: ListView.view.width
                text: modelData
                elide: Text.ElideMiddle
                color: Theme.textPrimary
                font.pixelSize: Theme.bodySize
            }
        }
        Text {
            objectName: "previewLimitNote"
            visible: dialog.matches.length >= 20
            text: L10n.t("wizResultLimit")
            color: Theme.textSecondary
            font.pixelSize: Theme.captionSize
        }
        ColumnLayout {
            visible: dialog.matches.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item { Layout.fillHeight: true }
            Icon { Layout.alignment: Qt.AlignHCenter; glyph: "search"; size: 48; color: Theme.textSecondary }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("previewNoMatch")
                color: Theme.textSecondary
                font.pixelSize: Theme.bodyLargeSize
            }
            Item { Layout.fillHeight: true }
        }
        GradientFilledButton {
            objectName: "previewResultClose"
            Layout.alignment: Qt.AlignRight
            outlined: true
            text: L10n.t("cancel")
            handler: () => dialog.close()
        }
    }
}
