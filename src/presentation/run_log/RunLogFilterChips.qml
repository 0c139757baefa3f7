import QtQuick
import QtQuick.Controls
import Quillmarsh

// The active filters as chips; each chip's close mark and the clear button at the end remove
// every filter and empty both search boxes.
Flow {
    id: chips

    property var host

    spacing: 6

    Text {
        height: 26
        verticalAlignment: Text.AlignVCenter
        text: L10n.t("filterLabel")
        font.pixelSize: Theme.captionSize
        color: Theme.textSecondary
    }
    Repeater {
        model: chips.host.pageModel.chips

        Rectangle {
            id: chip

            required property var modelData
            required property int index

            objectName: "runLogChip_" + index
            height: 26
            width: chipText.implicitWidth + closeMark.width + 16
            radius: 13
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)

            Text {
                id: chipText

                objectName: "runLogChipText_" + chip.index
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: chip.modelData.labelKey.length === 0 ? chip.modelData.rest
                      : L10n.t(chip.modelData.labelKey)
                        + (chip.modelData.rest === undefined ? "" : ": " + chip.modelData.rest)
                font.pixelSize: Theme.captionSize
                color: chips.host.pageModel.palette.accent
            }
            ToolButton {
                id: closeMark

                objectName: "runLogChipClose_" + chip.index
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                padding: 4
                Accessible.name: L10n.t("clear")
                contentItem: Icon {
                    glyph: "close"
                    size: 12
                    color: chips.host.pageModel.palette.accent
                }
                onClicked: chips.host.removeAllFilters()
            }
        }
    }
    ToolButton {
        objectName: "runLogClearFilters"
        height: 26
        text: L10n.t("clear")
        Accessible.name: text
        onClicked: chips.host.removeAllFilters()
    }
}
