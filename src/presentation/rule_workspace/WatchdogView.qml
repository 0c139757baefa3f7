import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Tab 5: the protection rules. System rows are read-only; user rows switch, upload, copy, edit
// and delete. The state is given by the page (a WatchdogViewState).
Item {
    id: view

    required property var listState
    // The actions column holds its four buttons and the switch; nature, type, target and
    // description split what is left 1 to 1 to 3 to 4 (layouts take widths in pixels). Header and
    // rows keep 12 from each side, their cells 8 apart, and end before the list's scroll bar.
    readonly property real actionsWidth: 4 * (28 + 2) + switchSize.implicitWidth
    readonly property real rowWidth: width - scrollBar.width
    readonly property real sharedWidth: Math.max(0, rowWidth - 2 * 12 - actionsWidth - 4 * 8)

    function shareOf(parts) {
        return sharedWidth * parts / 9
    }

    // The page's request for a new rule is answered once the frame under way has been drawn.
    Connections {
        target: view.listState
        function onAddRequestChanged() {
            if (view.listState.isWaitingForFrame)
                view.listState.answerAfterNextFrame(view.Window.window)
        }
    }

    // Measures the rows' switch.
    Switch {
        id: switchSize
        visible: false
    }

    // While the list loads, the tab shows only this.
    ProgressRing {
        objectName: "watchdogLoading"
        anchors.centerIn: parent
        visible: view.listState.isLoading
        width: 32
        height: 32
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        InfoBar {
            objectName: "watchdogIntro"
            visible: !view.listState.isLoading
            Layout.fillWidth: true
            severity: "info"
            closable: false
            duration: 0
            title: L10n.t("wdIntroTitle")
            content: L10n.t("wdIntroDesc")
        }


        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 12
            Layout.rightMargin: 12 + scrollBar.width
            visible: !view.listState.isLoading
            spacing: 8

            Repeater {
                model: [["thNature", 1], ["thType", 1], ["thTarget", 3], ["thDesc", 4]]
                Text {
                    required property var modelData
                    objectName: "watchdogHeader_" + modelData[0]
                    Layout.preferredWidth: view.shareOf(modelData[1])
                    text: L10n.t(modelData[0]); font.bold: true
                    color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                }
            }
            Text {
                Layout.preferredWidth: view.actionsWidth
                text: L10n.t("thActions"); font.bold: true
                color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
        }

        ListView {
            objectName: "watchdogList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !view.listState.isLoading
            clip: true
            model: view.listState
            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                objectName: "watchdogScrollBar"
            }

            delegate: Rectangle {
                id: row

                required property string uuid
                required property bool isWhitelist
                required property bool isDir
                required property string target
                required property string description
                required property bool isEnabled
                required property bool isReadOnly
                required property bool statusValid
                required property string statusTip
                required property bool isUploading

                readonly property color textColor: isEnabled ? Theme.textPrimary : Theme.textDisabled

                width: view.rowWidth
                height: 44
                color: isEnabled ? "transparent" : Theme.subtleFill
                Accessible.role: Accessible.ListItem
                Accessible.name: [L10n.t(isWhitelist ? "wdWhitelist" : "wdBlacklist"),
                                  L10n.t(isDir ? "thDir" : "wdFileFeature"), target, description]
                                 .filter(text => text.length > 0).join(", ")

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8

                    Text {
                        objectName: "watchdogNatureCell"
                        Layout.preferredWidth: view.shareOf(1)
                        text: L10n.t(row.isWhitelist ? "wdWhitelist" : "wdBlacklist")
                        font.pixelSize: Theme.captionSize; font.bold: true
                        color: !row.isEnabled ? Theme.textDisabled
                             : row.isWhitelist ? Theme.success
                             : row.isReadOnly ? Theme.danger : Theme.accentText
                    }
                    Text {
                        objectName: "watchdogTypeCell"
                        Layout.preferredWidth: view.shareOf(1)
                        text: L10n.t(row.isDir ? "thDir" : "wdFileFeature")
                        font.pixelSize: Theme.bodySize; color: row.textColor; elide: Text.ElideRight
                    }
                    RowLayout {
                        objectName: "watchdogTargetCell"
                        Layout.fillWidth: false
                        Layout.preferredWidth: view.shareOf(3)
                        spacing: 4
                        Icon {
                            glyph: row.statusValid ? "check" : "warning"
                            size: 16
                            color: row.statusValid ? Theme.success : Theme.warning
                            ToolTip.text: row.statusTip
                            ToolTip.visible: targetStatusHover.hovered
                            HoverHandler { id: targetStatusHover }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.target; elide: Text.ElideRight; textFormat: Text.PlainText
                            font.pixelSize: Theme.bodySize; color: row.textColor
                            ToolTip.text: row.target
                            ToolTip.visible: targetHover.hovered && row.target.length > 0
                            HoverHandler { id: targetHover }
                        }
                    }
                    Text {
                        objectName: "watchdogDescriptionCell"
                        Layout.preferredWidth: view.shareOf(4)
                        text: row.description; elide: Text.ElideRight; textFormat: Text.PlainText
                        font.pixelSize: Theme.bodySize; color: row.textColor
                        ToolTip.text: row.description
                        ToolTip.visible: descHover.hovered && row.description.length > 0
                        HoverHandler { id: descHover }
                    }
                    RowLayout {
                        Layout.fillWidth: false
                        Layout.preferredWidth: view.actionsWidth
                        spacing: 2

                        WorkspaceIconButton {
                            objectName: "watchdogUpload"
                            glyph: "cloudUpload"
                            tip: L10n.t(row.isReadOnly ? "wdSystemNoUpload" : "wdUploadToCloud")
                            busy: row.isUploading
                            inert: row.isReadOnly
                            enabled: view.listState.uploadingUuid.length === 0
                            onClicked: if (!inert) view.listState.uploadRule(row.uuid)
                        }
                        WorkspaceIconButton {
                            objectName: "watchdogCopy"
                            glyph: "copy"; tip: L10n.t(row.isReadOnly ? "wdSystemNoCopy" : "copy")
                            inert: row.isReadOnly
                            onClicked: if (!inert) view.listState.copyRule(row.uuid)
                        }
                        WorkspaceIconButton {
                            objectName: "watchdogEdit"
                            glyph: "edit"; tip: L10n.t(row.isReadOnly ? "wdSystemNoEdit" : "edit")
                            inert: row.isReadOnly
                            onClicked: if (!inert) view.listState.editRule(row.uuid)
                        }
                        WorkspaceIconButton {
                            objectName: "watchdogDelete"
                            glyph: "delete"; glyphColor: Theme.danger
                            tip: L10n.t(row.isReadOnly ? "wdSystemNoDelete" : "delete")
                            inert: row.isReadOnly
                            onClicked: if (!inert) view.listState.deleteRule(row.uuid)
                        }
                        Switch {
                            objectName: "watchdogSwitch"
                            Accessible.name: L10n.t("wdEnableNow")
                            checkable: false
                            checked: row.isEnabled
                            enabled: !row.isReadOnly
                            onClicked: view.listState.switchRule(row.uuid, !row.isEnabled)
                        }
                    }
                }
            }
        }
    }
}
