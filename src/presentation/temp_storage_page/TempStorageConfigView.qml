import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The configuration view: task name and caption, the watched folders, the start button and the
// hotkey row.
ColumnLayout {
    id: view

    property var model

    signal addFolderRequested
    signal startRequested
    signal recordRequested

    spacing: 16

    Text {
        text: L10n.t("focusMode")
        font.pixelSize: Theme.subtitleSize
        font.weight: Font.Bold
        color: Theme.textPrimary
    }
    Text {
        Layout.fillWidth: true
        text: L10n.t("focusModeDesc")
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: Theme.bodySize
        color: Theme.textSecondary
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: form.implicitHeight + 32
        radius: 8
        color: Theme.cardBackground
        border.color: Theme.cardBorder

        ColumnLayout {
            id: form

            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10

            Text {
                text: L10n.t("taskNameHint")
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                TextField {
                    id: nameBox

                    objectName: "tempTaskName"
                    Layout.fillWidth: true
                    text: view.model.taskName
                    placeholderText: view.model.placeholder
                    Accessible.name: L10n.t("taskNameHint")
                    onTextEdited: view.model.taskName = text
                }
                RunLogLink {
                    objectName: "tempResetName"
                    text: L10n.t("resetToDefault")
                    onActivated: view.model.resetName()
                }
            }
            Text {
                objectName: "tempCaption"
                Layout.fillWidth: true
                text: L10n.t("tempFolderCreated", {name: view.model.folderNameFor(L10n.t("tempStorage"), view.model.taskName)})
                elide: Text.ElideRight
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8

                Text {
                    Layout.fillWidth: true
                    text: L10n.t("whichFoldersToWatch")
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                ToolButton {
                    objectName: "tempAddFolder"
                    Accessible.name: L10n.t("selectWatchFolder")
                    contentItem: Icon {
                        glyph: "add"
                        size: 18
                        color: Theme.accentText
                    }
                    onClicked: view.addFolderRequested()
                }
            }
            RowLayout {
                spacing: 24

                CheckBox {
                    objectName: "tempDesktopBox"
                    text: L10n.t("desktop")
                    checked: view.model.fromDesktop
                    Accessible.name: text
                    onToggled: view.model.fromDesktop = checked
                }
                CheckBox {
                    objectName: "tempDownloadsBox"
                    text: L10n.t("downloads")
                    checked: view.model.fromDownloads
                    Accessible.name: text
                    onToggled: view.model.fromDownloads = checked
                }
            }
            Repeater {
                model: view.model.customPaths

                RowLayout {
                    id: folderRow

                    required property string modelData
                    required property int index

                    Layout.fillWidth: true
                    spacing: 8

                    Icon {
                        glyph: "folder"
                        size: 16
                        color: Theme.accentText
                    }
                    Text {
                        objectName: "tempFolder_" + folderRow.index
                        Layout.fillWidth: true
                        text: folderRow.modelData
                        elide: Text.ElideMiddle
                        font.pixelSize: Theme.bodySize
                        color: Theme.textPrimary
                    }
                    ToolButton {
                        objectName: "tempRemoveFolder_" + folderRow.index
                        Accessible.name: L10n.t("delete")
                        contentItem: Icon {
                            glyph: "close"
                            size: 14
                            color: Theme.textSecondary
                        }
                        onClicked: view.model.removeFolder(folderRow.index)
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("watchScopeHint")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }
    }

    GradientFilledButton {
        id: startButton

        objectName: "tempStart"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 200
        text: L10n.t("startOrganizing")
        handler: () => view.startRequested()
        contentItem: Row {
            spacing: 8
            leftPadding: (startButton.availableWidth - implicitWidth) / 2

            Icon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: "play"
                size: 16
                color: startButton.look.text
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: startButton.text
                font.pixelSize: 12
                font.weight: Font.Medium
                color: startButton.look.text
            }
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4

        RowLayout {
            spacing: 6

            Text {
                text: L10n.t("hotkeyLabel") + "："
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
            Text {
                objectName: "tempHotkeyText"
                text: view.model.hotkeyText.length > 0 ? view.model.hotkeyText : L10n.t("hotkeyNotSet")
                font.pixelSize: Theme.bodySize
                font.weight: view.model.hotkeyText.length > 0 ? Font.Bold : Font.Normal
                color: Theme.textPrimary
            }
            RunLogLink {
                objectName: "tempHotkeyLink"
                visible: view.model.hotkeyAvailable
                text: view.model.hotkeyText.length > 0 ? L10n.t("delete") : L10n.t("hotkeySet")
                onActivated: {
                    if (view.model.hotkeyText.length > 0)
                        view.model.deleteHotkey()
                    else
                        view.recordRequested()
                }
            }
        }
        Text {
            objectName: "tempHotkeyHint"
            Layout.fillWidth: true
            text: view.model.hotkeyAvailable ? L10n.t("hotkeyHint") : L10n.t("hotkeyUnavailable")
            wrapMode: Text.Wrap
            font.pixelSize: Theme.captionSize
            color: Theme.textSecondary
        }
    }
}
