import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The home page: four counters, three shortcuts and the eight newest records. The rules live in
// DashboardPageModel.
Item {
    id: page

    objectName: "dashboardPage"

    readonly property var dashboard: Root.dashboardViewModel
    readonly property alias pageModel: pageModel

    PageVisit {
        onStarted: page.dashboard.loadDashboardQml()
    }

    DashboardPageModel {
        id: pageModel

        dashboardViewModel: page.dashboard
    }

    ProgressRing {
        objectName: "dashboardLoading"
        anchors.centerIn: parent
        width: 40
        height: 40
        visible: page.dashboard.isLoading
    }

    Flickable {
        anchors.fill: parent
        visible: !page.dashboard.isLoading
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                DashboardStatCard {
                    objectName: "dashTotalCard"
                    title: L10n.t("dashTotalTitle")
                    value: L10n.t("dashTotalFiles", {count: page.dashboard.totalCount})
                    glyph: "folder"
                    tint: pageModel.palette.accent
                }
                DashboardStatCard {
                    objectName: "dashTodayCard"
                    title: L10n.t("dashTodayTitle")
                    value: L10n.t("dashTodayFiles", {count: page.dashboard.todayCount})
                    glyph: "calendar"
                    tint: pageModel.palette.green
                }
                DashboardStatCard {
                    objectName: "dashActiveCard"
                    title: L10n.t("dashActiveRules")
                    value: L10n.t("dashActiveRulesCount", {count: page.dashboard.activeRuleCount})
                    glyph: "bolt"
                    tint: pageModel.palette.orange
                }
                DashboardStatCard {
                    objectName: "dashRateCard"
                    title: L10n.t("dashSuccessRate")
                    value: pageModel.successRate + "%"
                    glyph: "trend"
                    tint: pageModel.palette[pageModel.successRateColor]
                }
            }

            Text {
                text: L10n.t("dashQuickActions")
                font.pixelSize: Theme.bodyLargeSize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            RowLayout {
                spacing: 12

                Repeater {
                    model: [
                        {name: "dashNewRule", glyph: "add", index: 2},
                        {name: "dashTempStorage", glyph: "package", index: 1},
                        {name: "dashViewAllLogs", glyph: "history", index: 3}
                    ]

                    GradientFilledButton {
                        id: shortcut

                        required property var modelData

                        objectName: modelData.name
                        text: L10n.t(modelData.name)
                        handler: () => pageModel.openPage(modelData.index)
                        contentItem: Row {
                            spacing: 8

                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: shortcut.modelData.glyph
                                size: 16
                                color: shortcut.look.text
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: L10n.t(shortcut.modelData.name)
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: shortcut.look.text
                            }
                        }
                    }
                }
            }

            Text {
                text: L10n.t("dashRecentActivity")
                font.pixelSize: Theme.bodyLargeSize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Rectangle {
                objectName: "dashNoActivity"
                Layout.fillWidth: true
                Layout.preferredHeight: 140
                visible: recent.count === 0
                radius: 8
                color: Theme.cardBackground
                border.color: Theme.cardBorder

                Column {
                    anchors.centerIn: parent
                    spacing: 8

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: "inbox"
                        size: 40
                        color: Theme.textSecondary
                    }
                    Text {
                        text: L10n.t("dashNoActivity")
                        font.pixelSize: Theme.bodySize
                        color: Theme.textSecondary
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: recentColumn.implicitHeight
                visible: recent.count > 0
                radius: 8
                color: Theme.cardBackground
                border.color: Theme.cardBorder

                Column {
                    id: recentColumn

                    width: parent.width

                    Repeater {
                        id: recent

                        model: page.dashboard.recentLogModel

                        DashboardActivityRow {
                            width: recentColumn.width
                            rules: pageModel
                        }
                    }
                }
            }
        }
    }
}
