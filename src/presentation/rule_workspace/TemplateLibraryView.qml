import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Tabs 1 and 2: condition or action templates with their validity, upload, edit, copy and
// delete. The state is given by the page (a ConditionLibraryViewState or ActionLibraryViewState).
Item {
    id: view

    required property var listState
    property string nameColumnKey: "thCondName"
    property string emptyGlyph: "filter"
    // The condition list has an empty state, the action list shows its header alone.
    property bool hasEmptyState: true

    // The status and controls columns are fixed; name and description split what is left 3 to 7
    // (layouts take widths in pixels). Header and rows keep 12 from each side, their cells 8 apart.
    readonly property real sharedWidth: Math.max(0, width - 2 * 12 - 24 - 128 - 3 * 8)
    readonly property real nameWidth: sharedWidth * 0.3
    readonly property real descriptionWidth: sharedWidth * 0.7

    // False while the page has no store to read (a gallery without the program's services).
    property bool canLoad: true

    Component.onCompleted: if (canLoad) Qt.callLater(listState.start)
    onCanLoadChanged: if (canLoad) listState.start()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ProgressBar {
            Layout.fillWidth: true
            visible: view.listState.isLoading
            indeterminate: true
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 48
            visible: !view.listState.isLoading && view.hasEmptyState && list.count === 0
            spacing: 8

            Icon { Layout.alignment: Qt.AlignHCenter; glyph: view.emptyGlyph; size: 48; color: Theme.textSecondary }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noCondTemplates"); font.pixelSize: Theme.bodyLargeSize; color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noCondHint"); font.pixelSize: Theme.captionSize; color: Theme.textSecondary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: !view.listState.isLoading && (!view.hasEmptyState || list.count > 0)
            spacing: 8

            Item { Layout.preferredWidth: 24 }
            Text {
                objectName: "templateNameHeader"
                Layout.preferredWidth: view.nameWidth
                text: L10n.t(view.nameColumnKey); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                objectName: "templateDescriptionHeader"
                Layout.preferredWidth: view.descriptionWidth
                text: L10n.t("thDesc"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                Layout.preferredWidth: 128
                text: L10n.t("thActions"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
        }

        ListView {
            id: list

            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !view.listState.isLoading
            clip: true
            model: view.listState
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: row

                required property string uuid
                required property string name
                required property string description
                required property bool statusValid
                required property string statusTip
                required property bool isUploading

                width: ListView.view.width
                height: 44
                Accessible.role: Accessible.ListItem
                Accessible.name: [name, description].filter(text => text.length > 0).join(", ")

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8

                    Icon {
                        Layout.preferredWidth: 24
                        glyph: row.statusValid ? "check" : "warning"
                        size: 16
                        color: row.statusValid ? Theme.success : Theme.warning
                        ToolTip.text: row.statusTip
                        ToolTip.visible: statusHover.hovered
                        HoverHandler { id: statusHover }
                    }
                    Text {
                        objectName: "templateNameCell"
                        Layout.preferredWidth: view.nameWidth
                        text: row.name; elide: Text.ElideRight; textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize; color: Theme.textPrimary
                    }
                    Text {
                        objectName: "templateDescriptionCell"
                        Layout.preferredWidth: view.descriptionWidth
                        text: row.description; elide: Text.ElideRight; textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize; color: Theme.textSecondary
                    }
                    RowLayout {
                        Layout.preferredWidth: 128
                        spacing: 2

                        WorkspaceIconButton {
                            objectName: "templateUpload"
                            glyph: "cloudUpload"; tip: L10n.t("uploadToCloud")
                            busy: row.isUploading
                            enabled: view.listState.uploadingUuid.length === 0
                            onClicked: view.listState.uploadTemplate(row.uuid)
                        }
                        WorkspaceIconButton {
                            objectName: "templateEdit"
                            glyph: "edit"; tip: L10n.t("edit")
                            onClicked: view.listState.editTemplate(row.uuid)
                        }
                        WorkspaceIconButton {
                            objectName: "templateCopy"
                            glyph: "copy"; tip: L10n.t("copyConfig")
                            onClicked: view.listState.copyTemplate(row.uuid)
                        }
                        WorkspaceIconButton {
                            objectName: "templateDelete"
                            glyph: "delete"; glyphColor: Theme.danger; tip: L10n.t("delete")
                            onClicked: view.listState.deleteTemplate(row.uuid)
                        }
                    }
                }
            }
        }
    }
}
