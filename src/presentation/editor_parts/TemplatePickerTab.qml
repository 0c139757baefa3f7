import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The template body of the condition and action overlays: the owner's templates of one kind,
// loading, failed with a retry, empty, or as cards; a tapped card goes to the step.
Item {
    id: root

    required property string templateKind
    required property string ownerId
    signal picked(var picker, int index)

    TemplatePickerTabState {
        id: picker
        templateKind: root.templateKind
        ownerId: root.ownerId
        Component.onCompleted: loadTemplates()
    }

    ProgressBar {
        objectName: "templatePickerLoading"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 320)
        indeterminate: true
        visible: picker.loading
    }

    ColumnLayout {
        anchors.centerIn: parent
        visible: !picker.loading && picker.hasError
        spacing: 8
        Icon { Layout.alignment: Qt.AlignHCenter; glyph: "error"; size: 32; color: Theme.danger }
        Text { Layout.alignment: Qt.AlignHCenter; text: "加载失败"; color: Theme.textPrimary; font.pixelSize: Theme.bodyLargeSize }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 48
            wrapMode: Text.Wrap
            text: picker.error
            color: Theme.textSecondary
            font.pixelSize: Theme.captionSize
        }
        Button {
            objectName: "templatePickerRetry"
            Layout.alignment: Qt.AlignHCenter
            text: "重试"
            Accessible.name: text
            onClicked: picker.loadTemplates()
        }
    }

    ColumnLayout {
        objectName: "templatePickerEmpty"
        anchors.centerIn: parent
        visible: !picker.loading && !picker.hasError && picker.cards.length === 0
        spacing: 8
        Icon { Layout.alignment: Qt.AlignHCenter; glyph: "description"; size: 40; color: Theme.textSecondary }
        Text { Layout.alignment: Qt.AlignHCenter; text: picker.emptyTitle; color: Theme.textSecondary; font.pixelSize: Theme.bodyLargeSize }
        Text { Layout.alignment: Qt.AlignHCenter; text: picker.emptyHint; color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
    }

    ListView {
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 6
        visible: !picker.loading && !picker.hasError && picker.cards.length > 0
        model: picker.cards
        delegate: Rectangle {
            required property var modelData
            required property int index
            objectName: "templateCard" + index
            width: ListView.view.width
            implicitHeight: 52
            radius: 6
            color: Theme.cardBackground
            border.color: Theme.cardBorder
            Accessible.role: Accessible.Button
            Accessible.name: modelData.name
            TapHandler { onTapped: root.picked(picker, index) }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 10
                Icon { glyph: modelData.isCondition ? "filter" : "bolt"; color: Theme.accentText }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { Layout.fillWidth: true; elide: Text.ElideRight; text: modelData.name; color: Theme.textPrimary; font.pixelSize: Theme.bodySize }
                    Text {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        visible: modelData.description.length > 0
                        text: modelData.description
                        color: Theme.textSecondary
                        font.pixelSize: Theme.captionSize
                    }
                }
                Icon { glyph: "chevronRight"; color: Theme.textSecondary }
            }
        }
    }
}
