import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The file type group editor over the whole page: name, extensions as chips (typed, from dropped
// files, or picked from the counted extensions of dropped folders). It stores nothing: save
// hands the group out through saved(name, extensions, index), then closed().
Item {
    id: drawer

    property string groupName: ""
    property var groupExtensions: []
    property int groupIndex: -1
    readonly property FileTypeGroupDrawerState editor: FileTypeGroupDrawerState {
        onSaveRequested: (name, extensions, index) => drawer.saved(name, extensions, index)
        onCloseRequested: drawer.closed()
    }

    signal saved(string name, var extensions, int index)
    signal closed

    Component.onCompleted: {
        editor.start(groupName, groupExtensions, groupIndex)
        editor.layoutWidth(width)
        panel.forceActiveFocus()
    }
    onWidthChanged: editor.layoutWidth(width)

    Rectangle {
        objectName: "groupEditorBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        Accessible.role: Accessible.Button
        Accessible.name: L10n.t("cancel")
        MouseArea { anchors.fill: parent; onClicked: drawer.closed() }
    }

    Rectangle {
        id: panel
        objectName: "groupEditorPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(drawer.editor.drawerWidth, drawer.width)
        color: Theme.base

        MouseArea { anchors.fill: parent }

        // The handle on the left edge: dragging it left widens the editor.
        Rectangle {
            objectName: "groupEditorResizeHandle"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 6
            z: 2
            color: resizeArea.containsMouse || resizeArea.pressed ? Theme.divider : "transparent"

            MouseArea {
                id: resizeArea
                property real pressX: 0
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.SplitHCursor
                onPressed: mouse => pressX = mouse.x
                onPositionChanged: mouse => {
                    if (pressed)
                        drawer.editor.dragHandle(mouse.x - pressX, drawer.width)
                }
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: L10n.t(drawer.groupIndex < 0 ? "ftgNewTitle" : "ftgEditTitle")
                    font.pixelSize: Theme.subtitleSize; font.bold: true; color: Theme.textPrimary
                }
                WorkspaceIconButton {
                    objectName: "groupEditorClose"
                    glyph: "close"; tip: L10n.t("cancel")
                    onClicked: drawer.closed()
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 6
                color: "transparent"
                border.width: drawer.editor.isDragOver ? 2 : 0
                border.color: Theme.accentText
                Behavior on border.width { NumberAnimation { duration: 200 } }

                DropArea {
                    anchors.fill: parent
                    keys: ["text/uri-list"]
                    onEntered: drawer.editor.isDragOver = true
                    onExited: drawer.editor.isDragOver = false
                    onDropped: drop => drawer.editor.handleDroppedUrls(drop.urls)
                }

                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 4
                    contentWidth: availableWidth

                    ColumnLayout {
                        width: parent.width
                        spacing: 12

                        Text { text: L10n.t("ftgGroupName"); font.bold: true; color: Theme.textPrimary }
                        TextField {
                            objectName: "groupNameField"
                            Layout.fillWidth: true
                            Accessible.name: L10n.t("ftgGroupName")
                            placeholderText: L10n.t("ftgGroupNameHint")
                            text: drawer.editor.name
                            onTextEdited: drawer.editor.name = text
                        }

                        Text {
                            visible: drawer.editor.extensions.length > 0
                            text: L10n.t("ftgAddedCount", {n: drawer.editor.extensions.length})
                            font.bold: true; color: Theme.textPrimary
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            visible: drawer.editor.extensions.length > 0
                            Repeater {
                                model: drawer.editor.extensions
                                Rectangle {
                                    required property string modelData
                                    width: groupChip.implicitWidth + 12
                                    height: 24
                                    radius: 4
                                    color: Theme.subtleFill
                                    RowLayout {
                                        id: groupChip
                                        anchors.centerIn: parent
                                        spacing: 4
                                        Text {
                                            text: modelData; font.family: "monospace"
                                            font.pixelSize: Theme.captionSize; color: Theme.textPrimary
                                        }
                                        WorkspaceIconButton {
                                            objectName: "groupRemoveExt"
                                            implicitWidth: 18; implicitHeight: 18
                                            glyph: "close"; tip: L10n.t("delete")
                                            onClicked: drawer.editor.removeExt(modelData)
                                        }
                                    }
                                }
                            }
                        }

                        Rectangle {
                            objectName: "groupDropZone"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 80
                            radius: 6
                            color: "transparent"
                            border.width: 1
                            border.color: drawer.editor.isDragOver ? Theme.accentText : Theme.divider
                            ColumnLayout {
                                anchors.centerIn: parent
                                Icon { Layout.alignment: Qt.AlignHCenter; glyph: "cloudDownload"; size: 20; color: Theme.textSecondary }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: L10n.t(drawer.editor.isDragOver ? "ftgDropActive" : "ftgDropIdle")
                                    font.bold: drawer.editor.isDragOver
                                    color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: L10n.t("ftgDropHint")
                                    color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                                }
                            }
                            ProgressRing {
                                anchors.right: parent.right
                                anchors.top: parent.top
                                anchors.margins: 8
                                visible: drawer.editor.isScanning
                                width: 16
                                height: 16
                            }
                        }

                        Text { text: L10n.t("ftgExtLabel"); font.bold: true; color: Theme.textPrimary }
                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("ftgExtHint"); wrapMode: Text.Wrap
                            color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            TextField {
                                objectName: "groupExtInput"
                                Layout.fillWidth: true
                                Accessible.name: L10n.t("ftgExtLabel")
                                placeholderText: ".jpg, .png, .gif ..."
                                text: drawer.editor.extInput
                                onTextEdited: drawer.editor.extInput = text
                                onAccepted: drawer.editor.commitInput()
                            }
                            GatedButton {
                                objectName: "groupAddExt"
                                text: L10n.t("add")
                                allowed: drawer.editor.parsedInputCount > 0
                                tip: drawer.editor.parsedInputCount > 0
                                     ? L10n.t("ftgAddExtCount", {n: drawer.editor.parsedInputCount})
                                     : L10n.t("ftgInputFirst")
                                onClicked: drawer.editor.commitInput()
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "groupDiscard"
                    Accessible.name: text
                    flat: true
                    text: L10n.t("discard")
                    onClicked: drawer.closed()
                }
                GatedButton {
                    objectName: "groupSave"
                    highlighted: true
                    text: L10n.t("ftgSaveGroup")
                    allowed: drawer.editor.canSave
                    tip: drawer.editor.saveBlocker.length > 0 ? L10n.t(drawer.editor.saveBlocker) : ""
                    onClicked: drawer.editor.save()
                }
            }
        }
    }

    // The extensions found in dropped folders, highest count first, to tick and add.
    OverlayPopup {
        objectName: "groupExtPicker"
        anchors.centerIn: parent
        width: 420
        height: 460
        modal: true
        // Opens once the editor sits in a window: a scan may finish before the window is there.
        visible: drawer.editor.isPickerOpen && drawer.Window.window !== null
        closePolicy: Popup.CloseOnEscape
        onClosed: if (drawer.editor.isPickerOpen) drawer.editor.cancelPicker()
        background: Rectangle {
            radius: 6
            color: Theme.base
            border.color: Theme.divider
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Icon { glyph: "folder"; size: 18; color: Theme.accentText }
                Text { text: L10n.t("ftgSelectExt"); font.bold: true; color: Theme.textPrimary }
            }
            RowLayout {
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("ftgScanCount", {total: drawer.editor.pickerRows.length,
                                                  selected: drawer.editor.pickerTickedCount})
                    color: Theme.textSecondary; font.pixelSize: Theme.captionSize
                }
                Button {
                    objectName: "groupPickerAll"
                    Accessible.name: text
                    flat: true
                    text: L10n.t(drawer.editor.pickerTickedCount === drawer.editor.pickerRows.length
                                 ? "ftgDeselectAll" : "ftgSelectAll")
                    onClicked: drawer.editor.togglePickerAll()
                }
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: drawer.editor.pickerRows
                delegate: RowLayout {
                    required property var modelData
                    width: ListView.view.width
                    CheckBox {
                        objectName: "groupPickerTick"
                        Accessible.name: modelData.extension
                        checked: modelData.ticked
                        onToggled: drawer.editor.setPickerTicked(modelData.extension, checked)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.extension; font.family: "monospace"; color: Theme.textPrimary
                    }
                    Text {
                        text: L10n.t("ftgFileCount", {n: modelData.count}); color: Theme.textSecondary
                    }
                }
            }
            RowLayout {
                Item { Layout.fillWidth: true }
                GradientFilledButton {
                    objectName: "groupPickerCancel"
                    outlined: true
                    text: L10n.t("cancel")
                    handler: () => drawer.editor.cancelPicker()
                }
                GradientFilledButton {
                    objectName: "groupPickerAdd"
                    text: L10n.t("ftgAddCount", {n: drawer.editor.pickerTickedCount})
                    handler: drawer.editor.pickerTickedCount > 0 ? () => drawer.editor.confirmPicker() : null
                }
            }
        }
    }
}
