import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Tab 3: the common folders, newest first, with their validity; folders dropped from the file
// manager (a text/uri-list) are added; each row uploads, replaces, opens or removes its folder.
Item {
    id: view

    required property var listState

    // False while the page has no store to read (a gallery without the program's services).
    property bool canLoad: true

    Component.onCompleted: if (canLoad) Qt.callLater(listState.loadData)
    onCanLoadChanged: if (canLoad) listState.loadData()

    PathPicker {
        id: picker

        property string replacing

        title: L10n.t("commonDirectories")
        mode: "folder"
        onPicked: paths => {
            if (replacing.length > 0)
                view.listState.replaceDirectory(replacing, paths[0])
            else
                view.listState.addDirectory(paths[0])
            replacing = ""
        }
        onCancelled: replacing = ""
    }

    Connections {
        target: view.listState
        function onPickFolderRequested() {
            picker.replacing = ""
            picker.pick()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ProgressRing {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            visible: view.listState.isLoading
            implicitWidth: 32
            implicitHeight: 32
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: !view.listState.isLoading
            spacing: 8

            Item { Layout.preferredWidth: 24 }
            Text {
                Layout.fillWidth: true
                text: L10n.t("thDir"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                Layout.preferredWidth: 128
                text: L10n.t("thActions"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 48
            visible: !view.listState.isLoading && list.count === 0
            spacing: 8

            Icon { Layout.alignment: Qt.AlignHCenter; glyph: "folder"; size: 48; color: Theme.textSecondary }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noCommonDirs"); font.pixelSize: Theme.bodyLargeSize; color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noCommonDirsHint"); font.pixelSize: Theme.captionSize; color: Theme.textSecondary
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
                required property string path
                required property bool statusValid
                required property string statusTip
                required property bool isUploading

                width: ListView.view.width
                height: 44
                objectName: "commonDirRow_" + index
                Accessible.role: Accessible.ListItem
                Accessible.name: path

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
                        ToolTip.visible: dirHover.hovered
                        HoverHandler { id: dirHover }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.path; elide: Text.ElideMiddle; textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize; color: Theme.textPrimary
                    }
                    RowLayout {
                        Layout.preferredWidth: 128
                        spacing: 2

                        WorkspaceIconButton {
                            objectName: "dirUpload"
                            glyph: "cloudUpload"; tip: L10n.t("uploadToCloud")
                            busy: row.isUploading
                            enabled: view.listState.uploadingPath.length === 0
                            onClicked: view.listState.uploadDirectory(row.path)
                        }
                        WorkspaceIconButton {
                            objectName: "dirEdit"
                            glyph: "edit"; tip: L10n.t("edit")
                            onClicked: {
                                picker.replacing = row.path
                                picker.pick()
                            }
                        }
                        WorkspaceIconButton {
                            objectName: "dirOpen"
                            glyph: "folderOpen"; tip: L10n.t("openDir")
                            onClicked: view.listState.openDirectory(row.path)
                        }
                        WorkspaceIconButton {
                            objectName: "dirDelete"
                            glyph: "delete"; glyphColor: Theme.danger; tip: L10n.t("delete")
                            onClicked: view.listState.removeDirectory(row.path)
                        }
                    }
                }
            }
        }
    }

    DropArea {
        objectName: "commonDirsDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: view.listState.isDragOver = true
        onExited: view.listState.isDragOver = false
        onDropped: drop => {
            view.listState.handleDroppedUrls(drop.urls)
            drop.acceptProposedAction()
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 8
        radius: 8
        opacity: view.listState.isDragOver ? 1 : 0
        visible: opacity > 0
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
        border.color: Theme.accentText
        border.width: 2
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Column {
            anchors.centerIn: parent
            spacing: 8
            Icon { anchors.horizontalCenter: parent.horizontalCenter; glyph: "folder"; size: 48; color: Theme.accentText }
            Text { text: L10n.t("dropToAddDir"); font.pixelSize: Theme.bodyLargeSize; color: Theme.accentText }
        }
    }
}
