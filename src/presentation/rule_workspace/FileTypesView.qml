import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Tab 4: the user's file type groups with their extensions as chips; upload, edit, copy and
// delete. The state is given by the page (a FileTypesViewState).
Item {
    id: view

    required property var listState
    // False while the page has no store to read (a gallery without the program's services).
    property bool canLoad: true

    Component.onCompleted: if (canLoad) Qt.callLater(listState.loadData)
    onCanLoadChanged: if (canLoad) listState.loadData()

    // Until the first load ends, a ring in the middle.
    ProgressRing {
        anchors.centerIn: parent
        visible: view.listState.isLoading
        width: 32
        height: 32
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 48
            visible: !view.listState.isLoading && list.count === 0
            spacing: 8

            Icon { Layout.alignment: Qt.AlignHCenter; glyph: "category"; size: 48; color: Theme.textSecondary }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noCustomGroup"); font.pixelSize: Theme.bodyLargeSize; color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noCustomGroupHint"); font.pixelSize: Theme.captionSize; color: Theme.textSecondary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: !view.listState.isLoading && list.count > 0
            spacing: 8

            Text {
                Layout.preferredWidth: 160
                text: L10n.t("thGroupName"); font.bold: true
                color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("thExtensions"); font.bold: true
                color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                Layout.preferredWidth: 128
                text: L10n.t("thActions"); font.bold: true
                color: Theme.textSecondary; font.pixelSize: Theme.captionSize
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

                required property int index
                required property string name
                required property var chips
                required property string chipsTip
                required property bool isUploading

                width: ListView.view.width
                height: 44
                objectName: "fileTypeRow_" + index
                Accessible.role: Accessible.ListItem
                Accessible.name: [name].concat(Array.from(chips)).join(", ")

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8

                    Text {
                        Layout.preferredWidth: 160
                        text: row.name; elide: Text.ElideRight; textFormat: Text.PlainText; font.bold: true
                        font.pixelSize: Theme.bodySize; color: Theme.textPrimary
                    }
                    ListView {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 24
                        orientation: ListView.Horizontal
                        spacing: 4
                        clip: true
                        model: row.chips
                        ToolTip.text: row.chipsTip
                        ToolTip.visible: chipsHover.hovered
                        HoverHandler { id: chipsHover }
                        delegate: Rectangle {
                            required property string modelData
                            width: chipText.implicitWidth + 12
                            height: 22
                            radius: 4
                            color: Theme.subtleFill
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: parent.modelData
                                font.family: "monospace"; font.pixelSize: Theme.captionSize
                                color: Theme.textPrimary
                            }
                        }
                    }
                    RowLayout {
                        Layout.preferredWidth: 128
                        spacing: 2

                        WorkspaceIconButton {
                            objectName: "groupUpload"
                            glyph: "cloudUpload"; tip: L10n.t("uploadToCloud")
                            busy: row.isUploading
                            enabled: view.listState.uploadingUuid.length === 0
                            onClicked: view.listState.uploadGroup(row.index)
                        }
                        WorkspaceIconButton {
                            objectName: "groupEdit"
                            glyph: "edit"; tip: L10n.t("edit")
                            onClicked: view.listState.editGroup(row.index)
                        }
                        WorkspaceIconButton {
                            objectName: "groupCopy"
                            glyph: "copy"; tip: L10n.t("copyConfig")
                            onClicked: view.listState.copyGroup(row.index)
                        }
                        WorkspaceIconButton {
                            objectName: "groupDelete"
                            glyph: "delete"; glyphColor: Theme.danger; tip: L10n.t("delete")
                            onClicked: view.listState.deleteGroup(row.index)
                        }
                    }
                }
            }
        }
    }
}
