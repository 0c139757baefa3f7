import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The protection rule wizard over the whole page: nature, dimension, target (a folder, or file
// extensions as chips), description and the enable switch. It stores nothing: save hands the
// result map out through saved(result), then closed().
Item {
    id: drawer

    // The rule's values (an empty map: a new rule).
    property var values: ({})
    readonly property WatchdogWizardDrawerState wizard: WatchdogWizardDrawerState {
        onSaveRequested: result => drawer.saved(result)
        onCloseRequested: drawer.closed()
    }

    signal saved(var result)
    signal closed

    Component.onCompleted: {
        wizard.start(values)
        wizard.layoutWidth(width)
        panel.forceActiveFocus()
    }
    onWidthChanged: wizard.layoutWidth(width)

    Connections {
        target: drawer.wizard
        function onPickFolderRequested() { folderPicker.pick() }
    }

    PathPicker {
        id: folderPicker
        title: L10n.t("wdMonitorDir")
        mode: "folder"
        onPicked: paths => drawer.wizard.directoryPicked(paths[0])
    }

    Rectangle {
        objectName: "watchdogWizardBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        Accessible.role: Accessible.Button
        Accessible.name: L10n.t("cancel")
        MouseArea { anchors.fill: parent; onClicked: drawer.closed() }
    }

    Rectangle {
        id: panel
        objectName: "watchdogWizardPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(drawer.wizard.drawerWidth, drawer.width)
        color: Theme.base

        MouseArea { anchors.fill: parent }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 14

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: L10n.t(drawer.wizard.hasRule ? "wdEditTitle" : "wdAddTitle")
                    font.pixelSize: Theme.subtitleSize; font.bold: true; color: Theme.textPrimary
                }
                WorkspaceIconButton {
                    objectName: "watchdogWizardClose"
                    glyph: "close"; tip: L10n.t("cancel")
                    onClicked: drawer.closed()
                }
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth

                ColumnLayout {
                    width: parent.width
                    spacing: 14

                    Text { text: L10n.t("wdNature"); font.bold: true; color: Theme.textPrimary }
                    RowLayout {
                        RadioButton {
                            objectName: "wdBlacklistRadio"
                            Accessible.name: text
                            text: L10n.t("wdBlacklistLabel")
                            checked: !drawer.wizard.isWhitelist
                            onClicked: drawer.wizard.isWhitelist = false
                        }
                        RadioButton {
                            objectName: "wdWhitelistRadio"
                            Accessible.name: text
                            text: L10n.t("wdWhitelistLabel")
                            checked: drawer.wizard.isWhitelist
                            onClicked: drawer.wizard.isWhitelist = true
                        }
                    }

                    Text { text: L10n.t("wdDimension"); font.bold: true; color: Theme.textPrimary }
                    RowLayout {
                        RadioButton {
                            objectName: "wdDirRadio"
                            Accessible.name: text
                            text: L10n.t("wdDirPath")
                            checked: drawer.wizard.isDir
                            onClicked: drawer.wizard.isDir = true
                        }
                        RadioButton {
                            objectName: "wdFileRadio"
                            Accessible.name: text
                            text: L10n.t("wdFileFeature")
                            checked: !drawer.wizard.isDir
                            onClicked: drawer.wizard.isDir = false
                        }
                    }

                    Text {
                        text: L10n.t(drawer.wizard.isDir ? "wdMonitorDir" : "wdMatchFeature")
                        font.bold: true; color: Theme.textPrimary
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: drawer.wizard.isDir
                        TextField {
                            objectName: "wdTargetField"
                            Layout.fillWidth: true
                            Accessible.name: L10n.t("wdMonitorDir")
                            placeholderText: L10n.t("wdDirPlaceholder")
                            text: drawer.wizard.target
                            onTextEdited: drawer.wizard.target = text
                        }
                        WorkspaceIconButton {
                            objectName: "wdPickFolder"
                            glyph: "folderOpen"; tip: L10n.t("wdDirPath")
                            onClicked: drawer.wizard.pickDirectory()
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: !drawer.wizard.isDir
                        spacing: 8

                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            visible: drawer.wizard.extensions.length > 0
                            Repeater {
                                model: drawer.wizard.extensions
                                Rectangle {
                                    required property string modelData
                                    width: chipRow.implicitWidth + 12
                                    height: 24
                                    radius: 4
                                    color: Theme.subtleFill
                                    RowLayout {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        spacing: 4
                                        Text {
                                            text: modelData; font.family: "monospace"
                                            font.pixelSize: Theme.captionSize; color: Theme.textPrimary
                                        }
                                        WorkspaceIconButton {
                                            objectName: "wdRemoveExt"
                                            implicitWidth: 18; implicitHeight: 18
                                            glyph: "close"; tip: L10n.t("delete")
                                            onClicked: drawer.wizard.removeExt(modelData)
                                        }
                                    }
                                }
                            }
                        }
                        Rectangle {
                            objectName: "wdDropZone"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 72
                            radius: 6
                            color: "transparent"
                            border.width: 1
                            border.color: drawer.wizard.isDragOver ? Theme.accentText : Theme.divider
                            ColumnLayout {
                                anchors.centerIn: parent
                                Icon { Layout.alignment: Qt.AlignHCenter; glyph: "cloudDownload"; size: 20; color: Theme.textSecondary }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: L10n.t(drawer.wizard.isDragOver ? "ftgDropActive" : "ftgDropIdle")
                                    color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                                }
                            }
                            DropArea {
                                anchors.fill: parent
                                keys: ["text/uri-list"]
                                onEntered: drawer.wizard.isDragOver = true
                                onExited: drawer.wizard.isDragOver = false
                                onDropped: drop => drawer.wizard.handleDroppedUrls(drop.urls)
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("ftgDropHint"); wrapMode: Text.Wrap
                            color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            TextField {
                                objectName: "wdExtInput"
                                Layout.fillWidth: true
                                Accessible.name: L10n.t("wdMatchFeature")
                                placeholderText: ".exe, .bat, .cmd ..."
                                text: drawer.wizard.extInput
                                onTextEdited: drawer.wizard.extInput = text
                                onAccepted: drawer.wizard.commitInput()
                            }
                            GatedButton {
                                objectName: "wdAddExt"
                                text: L10n.t("add")
                                allowed: drawer.wizard.parsedInputCount > 0
                                tip: drawer.wizard.parsedInputCount > 0
                                     ? L10n.t("ftgAddExtCount", {n: drawer.wizard.parsedInputCount})
                                     : L10n.t("ftgInputFirst")
                                onClicked: drawer.wizard.commitInput()
                            }
                        }
                    }

                    Text { text: L10n.t("wdRuleDesc"); font.bold: true; color: Theme.textPrimary }
                    TextArea {
                        objectName: "wdDescField"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 72
                        Accessible.name: L10n.t("wdRuleDesc")
                        placeholderText: L10n.t("wdRuleDescPlaceholder")
                        wrapMode: TextEdit.Wrap
                        text: drawer.wizard.description
                        onTextChanged: if (text !== drawer.wizard.description) drawer.wizard.description = text
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("wdEnableNow"); font.bold: true; color: Theme.textPrimary
                        }
                        Switch {
                            objectName: "wdEnableSwitch"
                            Accessible.name: L10n.t("wdEnableNow")
                            checked: drawer.wizard.isEnabled
                            onToggled: drawer.wizard.isEnabled = checked
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "wdDiscard"
                    Accessible.name: text
                    flat: true
                    text: L10n.t("abandon")
                    onClicked: drawer.closed()
                }
                GatedButton {
                    objectName: "wdSave"
                    highlighted: true
                    text: L10n.t("wdSave")
                    allowed: drawer.wizard.canSave
                    tip: drawer.wizard.canSave ? "" : L10n.t("wdTargetRequired")
                    onClicked: drawer.wizard.save()
                }
            }
        }
    }
}
