import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The counts of the run log, then export, refresh, clear and the page size.
RowLayout {
    id: bar

    property var host
    readonly property var logs: host.logs
    readonly property var pageModel: host.pageModel

    signal exportRequested
    signal refreshRequested
    signal clearRequested

    spacing: 8

    Text {
        objectName: "runLogTotal"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: L10n.t("totalRecords", {count: bar.logs.totalCount,
                                      filtered: bar.logs.hasActiveFilters ? L10n.t("filtered") : ""})
        font.pixelSize: Theme.captionSize
        color: Theme.textPrimary
    }
    Text {
        objectName: "runLogRawCount"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: bar.pageModel.showsRawCount
        text: L10n.t("rawLogCount", {count: bar.logs.rawLogCount})
        font.pixelSize: Theme.captionSize
        color: Theme.textSecondary
    }
    Text {
        objectName: "runLogSuccessCount"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: L10n.t("logSuccessCount", {count: bar.logs.successCount})
        font.pixelSize: Theme.captionSize
        color: bar.pageModel.palette.green
    }
    Text {
        objectName: "runLogFailCount"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: L10n.t("logFailCount", {count: bar.pageModel.failCount})
        font.pixelSize: Theme.captionSize
        color: bar.pageModel.palette[bar.pageModel.failColor]
    }
    Item { Layout.fillWidth: true }
    RunLogBarButton {
        objectName: "runLogExport"
        glyph: "export"
        tip: L10n.t("export")
        onClicked: bar.exportRequested()
    }
    RunLogBarButton {
        objectName: "runLogRefresh"
        glyph: "refresh"
        tip: L10n.t("refresh")
        onClicked: bar.refreshRequested()
    }
    RunLogBarButton {
        objectName: "runLogClear"
        glyph: "delete"
        tip: L10n.t("clearLog")
        onClicked: bar.clearRequested()
    }
    Text {
        text: L10n.t("perPage")
        font.pixelSize: Theme.captionSize
        color: Theme.textSecondary
    }
    Row {
        Repeater {
            model: bar.pageModel.pageSizes

            Rectangle {
                id: sizeBox

                required property int modelData
                readonly property bool chosen: ThemeManager.logPageSize === modelData

                objectName: "runLogPageSize_" + modelData
                width: 40
                height: 26
                color: chosen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
                border.color: Theme.divider
                border.width: 1
                Accessible.role: Accessible.Button
                Accessible.name: String(modelData)

                Text {
                    anchors.centerIn: parent
                    text: sizeBox.modelData
                    font.pixelSize: Theme.captionSize
                    font.weight: sizeBox.chosen ? Font.Bold : Font.Normal
                    color: sizeBox.chosen ? bar.pageModel.palette.accent : Theme.textPrimary
                }
                TapHandler {
                    onTapped: bar.pageModel.choosePageSize(sizeBox.modelData)
                }
            }
        }
    }
}
