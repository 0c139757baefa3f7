import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The cloud drawer over the whole page for one data type: manage mode ticks, downloads and
// deletes items; select mode hands one to the page. The page sets the state up
// (pageState.configureCloudDrawer) and removes the drawer on closed().
Item {
    id: drawer

    required property string dataType
    required property bool selectMode
    required property var pageState
    readonly property CloudDrawerState drawerState: CloudDrawerState { language: L10n.language }
    // Shared by the header and the rows so their columns line up.
    readonly property int statusMarkSize: 16
    readonly property int rowActionsWidth: 64

    signal closed

    Component.onCompleted: {
        pageState.configureCloudDrawer(drawerState, dataType, selectMode)
        drawerState.loadData()
    }

    Connections {
        target: drawer.drawerState
        function onCloseRequested() { drawer.closed() }
    }

    WorkspaceDialogHost {
        anchors.fill: parent
        z: 3
        states: [drawer.drawerState]
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.base

        // Takes the clicks and the hover, so a row of the list beneath shows no tooltip through it.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: drawer.drawerState.title
                    font.pixelSize: Theme.subtitleSize; font.bold: true; color: Theme.textPrimary
                }
                WorkspaceIconButton {
                    objectName: "cloudDrawerClose"
                    glyph: "close"; tip: L10n.t("cancel")
                    onClicked: drawer.drawerState.close()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                CheckBox {
                    objectName: "cloudSelectAll"
                    visible: !drawer.selectMode
                    Accessible.name: L10n.t("ftgSelectAll")
                    checkable: false
                    checked: drawer.drawerState.isAllSelected
                    onClicked: drawer.drawerState.toggleSelectAll()
                }
                Text {
                    Layout.preferredWidth: drawer.selectMode ? 40 : 28
                    text: "#"; font.bold: true; color: Theme.textSecondary
                }
                Item {
                    visible: drawer.drawerState.hasStatusMark
                    Layout.preferredWidth: drawer.statusMarkSize
                }
                Repeater {
                    model: drawer.drawerState.headers
                    Text {
                        required property string modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: modelData; font.bold: true; color: Theme.textSecondary
                    }
                }
                Item { Layout.preferredWidth: drawer.rowActionsWidth }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ProgressRing {
                    anchors.centerIn: parent
                    visible: drawer.drawerState.isLoading
                    width: 32
                    height: 32
                }

                ColumnLayout {
                    anchors.centerIn: parent
                    visible: !drawer.drawerState.isLoading && drawer.drawerState.errorText.length > 0
                    Icon { Layout.alignment: Qt.AlignHCenter; glyph: "error"; size: 32; color: Theme.danger }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: drawer.drawerState.errorText; color: Theme.textPrimary
                    }
                    GradientFilledButton {
                        objectName: "cloudRetry"
                        Layout.alignment: Qt.AlignHCenter
                        outlined: true
                        text: L10n.t("retry")
                        handler: () => drawer.drawerState.loadData()
                    }
                }

                ColumnLayout {
                    anchors.centerIn: parent
                    width: Math.min(parent.width, 360)
                    visible: !drawer.drawerState.isLoading && drawer.drawerState.errorText.length === 0
                             && list.count === 0
                    Icon { Layout.alignment: Qt.AlignHCenter; glyph: "cloud"; size: 40; color: Theme.textSecondary }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: L10n.t("noCloudRules"); color: Theme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: L10n.t("cloudRulesHint"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                    }
                }

                ListView {
                    id: list
                    anchors.fill: parent
                    visible: !drawer.drawerState.isLoading && drawer.drawerState.errorText.length === 0
                    clip: true
                    model: drawer.drawerState
                    ScrollBar.vertical: ScrollBar {}

                    delegate: Rectangle {
                        id: row

                        required property string cloudId
                        required property int number
                        required property var cells
                        required property bool isSelected
                        required property bool isBusy
                        required property string status
                        required property var chips

                        width: ListView.view.width
                        height: 40
                        color: isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"

                        RowLayout {
                            anchors.fill: parent
                            spacing: 8
                            CheckBox {
                                objectName: "cloudRowTick"
                                visible: !drawer.selectMode
                                Accessible.name: row.cloudId
                                checkable: false
                                checked: row.isSelected
                                onClicked: drawer.drawerState.toggleSelection(row.cloudId)
                            }
                            Text {
                                Layout.preferredWidth: drawer.selectMode ? 40 : 28
                                text: row.number; color: Theme.textSecondary
                            }
                            Icon {
                                objectName: "cloudRowStatus"
                                visible: row.status.length > 0
                                Layout.preferredWidth: drawer.statusMarkSize
                                glyph: row.status === "valid" ? "check" : "warning"
                                size: drawer.statusMarkSize
                                color: row.status === "valid" ? Theme.success : Theme.warning
                            }
                            Repeater {
                                model: row.cells
                                Text {
                                    required property string modelData
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    text: modelData; elide: Text.ElideRight; textFormat: Text.PlainText; color: Theme.textPrimary
                                    ToolTip.text: modelData
                                    ToolTip.visible: cellHover.hovered && truncated
                                    HoverHandler { id: cellHover }
                                }
                            }
                            ListView {
                                objectName: "cloudRowChips"
                                visible: row.chips.length > 0
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                Layout.preferredHeight: 22
                                orientation: ListView.Horizontal
                                spacing: 4
                                clip: true
                                interactive: false
                                model: row.chips
                                delegate: Rectangle {
                                    required property string modelData
                                    width: chipText.implicitWidth + 12
                                    height: 20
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
                            GradientButton {
                                objectName: "cloudSelect"
                                visible: drawer.selectMode
                                Layout.preferredWidth: drawer.rowActionsWidth
                                text: L10n.t("selectRule")
                                handler: () => drawer.drawerState.selectItem(row.cloudId)
                            }
                            WorkspaceIconButton {
                                objectName: "cloudDownloadOne"
                                visible: !drawer.selectMode
                                glyph: "cloudDownload"; tip: L10n.t("downloadToLocal")
                                enabled: !row.isBusy
                                onClicked: drawer.drawerState.downloadSingle(row.cloudId)
                            }
                            WorkspaceIconButton {
                                objectName: "cloudDeleteOne"
                                visible: !drawer.selectMode
                                glyph: "delete"; glyphColor: Theme.danger; tip: L10n.t("delete")
                                enabled: !row.isBusy
                                onClicked: drawer.drawerState.deleteSingle(row.cloudId)
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: !drawer.selectMode && drawer.drawerState.selectedCount > 0
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("selectedCount", {count: drawer.drawerState.selectedCount}); color: Theme.textPrimary
                }
                GradientFilledButton {
                    id: batchDownload
                    objectName: "cloudBatchDownload"
                    outlined: true
                    text: L10n.t("downloadToLocal")
                    handler: drawer.drawerState.busyMarker.length === 0 ? () => drawer.drawerState.batchDownload() : null
                    contentItem: GlyphButtonContent { button: batchDownload; glyph: "cloudDownload" }
                }
                GradientFilledButton {
                    id: batchDelete
                    objectName: "cloudBatchDelete"
                    danger: true
                    text: L10n.t("delete")
                    handler: drawer.drawerState.busyMarker.length === 0 ? () => drawer.drawerState.batchDelete() : null
                    contentItem: GlyphButtonContent { button: batchDelete; glyph: "delete" }
                }
            }
        }
    }
}
