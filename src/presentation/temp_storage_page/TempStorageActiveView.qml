import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The active-task view: the status card with the end button, the three figures, the watched
// folders as chips and the storage folder with its open button.
ColumnLayout {
    id: view

    property var model

    signal endRequested

    spacing: 16

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 88
        radius: 8
        color: Theme.cardBackground
        border.color: Theme.cardBorder

        RowLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14

            Icon {
                glyph: "package"
                size: 36
                color: Theme.accentText
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                RowLayout {
                    spacing: 10

                    Text {
                        text: L10n.t("storageInProgress")
                        font.pixelSize: Theme.bodyLargeSize
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Rectangle {
                        implicitWidth: badge.implicitWidth + 16
                        implicitHeight: 22
                        radius: 11
                        color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.08)

                        Row {
                            id: badge

                            anchors.centerIn: parent
                            spacing: 4

                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: "check"
                                size: 12
                                color: Theme.success
                            }
                            Text {
                                text: L10n.t("runningStatus")
                                font.pixelSize: Theme.captionSize
                                color: Theme.success
                            }
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.t("monitoringAndStoring")
                    elide: Text.ElideRight
                    font.pixelSize: Theme.bodySize
                    color: Theme.textSecondary
                }
            }
            GradientFilledButton {
                objectName: "tempEnd"
                danger: true
                text: L10n.t("endTask")
                handler: () => view.endRequested()
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Repeater {
            model: [
                {name: "tempFilesFigure", glyph: "description", caption: "storageFilesCount"},
                {name: "tempSizeFigure", glyph: "storage", caption: "storageSize"},
                {name: "tempDirsFigure", glyph: "visibility", caption: "watchDirsLabel"}
            ]

            Rectangle {
                id: figure

                required property var modelData
                required property int index

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 100
                radius: 8
                color: Theme.cardBackground
                border.color: Theme.cardBorder
                Accessible.role: Accessible.StaticText
                Accessible.name: figureCaption.text + " " + figureValue.text

                Column {
                    anchors.centerIn: parent
                    spacing: 6

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: figure.modelData.glyph
                        size: 20
                        color: Theme.accentText
                    }
                    Text {
                        id: figureValue

                        objectName: figure.modelData.name
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: figure.index === 0 ? String(view.model.fileCount)
                              : figure.index === 1 ? view.model.sizeText : String(view.model.watchDirCount)
                        font.pixelSize: Theme.subtitleSize
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }
                    Text {
                        id: figureCaption

                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.t(figure.modelData.caption)
                        font.pixelSize: Theme.captionSize
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }

    Text {
        text: L10n.t("watchScope")
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    Flow {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            model: view.model.watchScope

            Rectangle {
                id: chip

                required property var modelData
                required property int index

                objectName: "tempScopeChip_" + index
                width: chipText.implicitWidth + 20
                height: 26
                radius: 13
                color: Theme.subtleFill
                border.color: Theme.divider
                ToolTip.visible: chipHover.hovered
                ToolTip.text: modelData.tooltip
                Accessible.role: Accessible.ListItem
                Accessible.name: chipText.text

                HoverHandler { id: chipHover }

                Text {
                    id: chipText

                    objectName: "tempScopeChipText_" + chip.index
                    anchors.centerIn: parent
                    text: chip.modelData.labelKey.length > 0 ? L10n.t(chip.modelData.labelKey) : chip.modelData.label
                    font.pixelSize: Theme.captionSize
                    color: Theme.textPrimary
                }
            }
        }
    }

    Text {
        text: L10n.t("storageLocation")
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Text {
            objectName: "tempLocation"
            Layout.fillWidth: true
            text: view.model.activeFolderPath.length > 0 ? view.model.activeFolderPath : L10n.t("unknownPath")
            elide: Text.ElideMiddle
            font.pixelSize: Theme.bodySize
            color: Theme.textPrimary
        }
        GradientFilledButton {
            objectName: "tempOpenFolder"
            outlined: true
            text: L10n.t("openFolder")
            handler: () => view.model.openFolder()
        }
    }
}
