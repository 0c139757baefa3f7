import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The run log: a table of the newest records with resizable, remembered columns, filters that
// open from the column heads, the active filters as chips and the status bar with export,
// refresh, clearing and the page size. The rules live in RunLogPageModel.
Item {
    id: page

    objectName: "runLogPage"

    readonly property var logs: Root.logViewModel
    readonly property alias pageModel: pageModel
    // Looked up once for every row.
    readonly property var tints: pageModel.palette
    readonly property var columns: [
        {key: "time", title: "executionTime", centred: true},
        {key: "rule", title: "ruleName", centred: false},
        {key: "file", title: "file", centred: false},
        {key: "change", title: "changeDetail", centred: false},
        {key: "action", title: "action", centred: false},
        {key: "manage", title: "manage", centred: true}
    ]
    readonly property var flyouts: ({time: timeFlyout, rule: ruleFlyout, file: fileFlyout, action: actionFlyout})
    readonly property var widths: {
        ThemeManager.logColumnNames
        return pageModel.columnWidths(tableArea.width)
    }
    // Each column's left edge, for the rows that place their cells themselves.
    readonly property var lefts: {
        const edges = {}
        let left = 0
        for (const column of columns) {
            edges[column.key] = left
            left += widths[column.key]
        }
        return edges
    }
    // Made on the rows of failures only.
    readonly property Component errorTip: Component { RunLogErrorTip {} }
    property bool alive: true
    // What the filter flyouts show; kept here, as their contents are made only when they open.
    property string ruleSearchText
    property string fileSearchText
    property int typeChoice: -1
    property int statusChoice: -1

    function activeFilter(column) {
        switch (column) {
        case "time": return pageModel.timeFilterActive
        case "rule": return pageModel.ruleFilterActive
        case "file": return pageModel.fileFilterActive
        case "action": return pageModel.actionFilterActive
        }
        return false
    }

    function removeAllFilters() {
        ruleSearchText = ""
        fileSearchText = ""
        typeChoice = -1
        statusChoice = -1
        page.logs.clearFilters()
    }

    function confirmClear() {
        ConfirmDialog.show(page, {
            title: L10n.t("confirmClearLog"),
            content: L10n.t("clearLogWarning"),
            confirmText: L10n.t("clear"),
            cancelText: L10n.t("cancel"),
            confirmStyle: "danger",
            titleIcon: "warning"
        }).then(confirmed => {
            if (confirmed === true && page.alive)
                page.logs.clearLogsQml()
        })
    }

    function exportTo(folder) {
        page.logs.exportLogsQml(folder).then(path => {
            if (!page.alive || !path)
                return
            ConfirmDialog.inform(page, {
                title: L10n.t("exportSuccess"),
                content: L10n.t("logsExportedTo", {path: path}),
                confirmText: L10n.t("confirm")
            })
        })
    }

    // Each visit reads the table again; the search boxes and lists start empty, as on a page
    // made anew, while the filters themselves stay in the view model.
    function startVisit() {
        ruleSearchText = ""
        fileSearchText = ""
        typeChoice = -1
        statusChoice = -1
        pageModel.reload()
    }

    Component.onDestruction: alive = false

    PageVisit {
        onStarted: page.startVisit()
    }

    RunLogPageModel {
        id: pageModel

        logViewModel: page.logs
    }

    PathPicker {
        id: exportPicker

        objectName: "runLogExportPicker"
        title: L10n.t("selectExportDir")
        mode: "folder"
        onPicked: paths => page.exportTo(paths[0])
    }

    // The table above the chips above the status bar, 8 apart, placed by anchors: a layout
    // would cost the page's opening more than it does here.
    Item {
        anchors.fill: parent
        anchors.margins: 16

        Item {
            id: tableArea

            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: chipRow.visible ? chipRow.top : statusBar.top
            anchors.bottomMargin: 8

            // The ring, with its canvas, and the empty states are made only while they show.
            Loader {
                anchors.centerIn: parent
                active: pageModel.mainArea === "loading"
                sourceComponent: ProgressRing {
                    objectName: "runLogLoading"
                    width: 40
                    height: 40
                }
            }

            Loader {
                anchors.centerIn: parent
                active: pageModel.mainArea === "empty"
                sourceComponent: Column {
                    objectName: "runLogEmpty"
                    spacing: 12

                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: "inbox"
                        size: 48
                        color: Theme.textSecondary
                    }
                    Text {
                        text: L10n.t("noRunLog")
                        font.pixelSize: Theme.bodySize
                        color: Theme.textSecondary
                    }
                }
            }

            Loader {
                anchors.centerIn: parent
                active: pageModel.mainArea === "emptyFiltered"
                sourceComponent: Text {
                    objectName: "runLogEmptyFiltered"
                    text: L10n.t("noRunLog")
                    font.pixelSize: Theme.bodySize
                    color: Theme.textSecondary
                }
            }

            Rectangle {
                anchors.fill: parent
                visible: pageModel.mainArea === "table"
                color: "transparent"
                border.color: Theme.divider
                border.width: 1
                radius: 6
                clip: true

                RunLogHead {
                    id: head

                    anchors.left: parent.left
                    anchors.right: parent.right
                    host: page
                }

                ListView {
                    id: table

                    objectName: "runLogTable"
                    anchors.top: head.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    clip: true
                    // Rows are made as they scroll in: the page opens with the visible ones only.
                    cacheBuffer: 0
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.logs.logModel
                    ScrollBar.vertical: ScrollBar {}
                    // Every load shows the newest records at the top, rows kept or not.
                    Connections {
                        target: page.logs.logModel

                        function onReplaced() {
                            if (!table.atYBeginning)
                                table.positionViewAtBeginning()
                        }
                    }
                    delegate: RunLogRow {
                        width: table.width
                        host: page
                    }
                }
            }
        }

        // The chips are made only while a filter is active.
        Loader {
            id: chipRow

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: statusBar.top
            anchors.bottomMargin: 8
            active: page.logs.hasActiveFilters
            visible: active
            sourceComponent: RunLogFilterChips {
                host: page
            }
        }

        RunLogStatusBar {
            id: statusBar

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            host: page
            onExportRequested: exportPicker.pick()
            onRefreshRequested: pageModel.reload()
            onClearRequested: page.confirmClear()
        }
    }

    RunLogFlyout {
        id: timeFlyout

        objectName: "runLogTimeFlyout"
        focus: true
        // Choosing a day keeps the flyout open.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        body: ColumnLayout {
            id: calendar

            // Made on the first opening: the month of the chosen day, else this month.
            function showChosenMonth() {
                const chosen = pageModel.startDay
                const shown = chosen.year !== undefined ? new Date(chosen.year, chosen.month - 1, 1) : new Date()
                monthGrid.year = shown.getFullYear()
                monthGrid.month = shown.getMonth()
            }

            function stepMonth(step) {
                const shown = new Date(monthGrid.year, monthGrid.month + step, 1)
                monthGrid.year = shown.getFullYear()
                monthGrid.month = shown.getMonth()
            }

            spacing: 6
            Component.onCompleted: showChosenMonth()

            RowLayout {
                Layout.fillWidth: true

                ToolButton {
                    objectName: "runLogPreviousMonth"
                    Accessible.name: "previous month"
                    onClicked: calendar.stepMonth(-1)
                    contentItem: Icon { glyph: "chevronLeft"; size: 16; color: Theme.textSecondary }
                }
                Text {
                    objectName: "runLogShownMonth"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: monthGrid.title
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                ToolButton {
                    objectName: "runLogNextMonth"
                    Accessible.name: "next month"
                    onClicked: calendar.stepMonth(1)
                    contentItem: Icon { glyph: "chevronRight"; size: 16; color: Theme.textSecondary }
                }
            }
            DayOfWeekRow {
                objectName: "runLogWeekdays"
                Layout.fillWidth: true
                locale: monthGrid.locale
                // The style's own day names are dark on the dark theme's ground.
                delegate: Text {
                    required property string shortName

                    text: shortName
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    color: Theme.textPrimary
                    font.pixelSize: Theme.captionSize
                }
            }
            MonthGrid {
                id: monthGrid

                objectName: "runLogMonthGrid"
                Layout.preferredWidth: 260
                locale: Qt.locale(L10n.language)
                delegate: Item {
                    id: dayCell

                    required property int day
                    required property int month
                    required property int year
                    readonly property bool chosen: pageModel.startDay.day === day
                                                   && pageModel.startDay.month === month + 1
                                                   && pageModel.startDay.year === year

                    objectName: month === monthGrid.month ? "runLogDay_" + day : ""
                    implicitWidth: dayText.implicitWidth
                    implicitHeight: 28
                    opacity: month === monthGrid.month ? 1 : 0.4

                    Rectangle {
                        objectName: dayCell.chosen ? "runLogChosenDay" : ""
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        radius: 14
                        visible: dayCell.chosen
                        color: Theme.accent
                    }
                    Text {
                        id: dayText

                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: dayCell.day
                        font.pixelSize: Theme.bodySize
                        color: dayCell.chosen ? "white" : Theme.textPrimary
                    }
                    TapHandler {
                        onTapped: pageModel.setStartDay(dayCell.year, dayCell.month + 1, dayCell.day)
                    }
                }
            }
            RunLogLink {
                objectName: "runLogTimeClear"
                text: L10n.t("clear")
                onActivated: {
                    pageModel.clearStartDate()
                    timeFlyout.close()
                }
            }
        }
    }

    RunLogFlyout {
        id: ruleFlyout

        objectName: "runLogRuleFlyout"
        focus: true

        body: ColumnLayout {
            spacing: 6

            TextField {
                objectName: "runLogRuleSearch"
                Layout.preferredWidth: 220
                text: page.ruleSearchText
                placeholderText: L10n.t("logRuleNameHint")
                Accessible.name: L10n.t("logRuleNameHint")
                onTextEdited: {
                    page.ruleSearchText = text
                    page.logs.setFilterRuleName(text)
                }
            }
            RunLogLink {
                objectName: "runLogRuleClear"
                text: L10n.t("clear")
                onActivated: {
                    page.ruleSearchText = ""
                    page.logs.setFilterRuleName("")
                }
            }
        }
    }

    RunLogFlyout {
        id: fileFlyout

        objectName: "runLogFileFlyout"
        focus: true

        body: ColumnLayout {
            spacing: 6

            TextField {
                objectName: "runLogFileSearch"
                Layout.preferredWidth: 220
                text: page.fileSearchText
                placeholderText: L10n.t("logFileNameHint")
                Accessible.name: L10n.t("logFileNameHint")
                onTextEdited: {
                    page.fileSearchText = text
                    page.logs.setFilterFileName(text)
                }
            }
            RunLogLink {
                objectName: "runLogFileClear"
                text: L10n.t("clear")
                onActivated: {
                    page.fileSearchText = ""
                    page.logs.setFilterFileName("")
                }
            }
        }
    }

    RunLogFlyout {
        id: actionFlyout

        objectName: "runLogActionFlyout"
        focus: true

        body: ColumnLayout {
            spacing: 6

            Text {
                text: L10n.t("action")
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            RunLogChoiceBox {
                objectName: "runLogTypeBox"
                currentIndex: page.typeChoice
                promptKey: "logActionTypeAll"
                choices: [
                    {value: "", key: "logActionTypeAll"},
                    {value: "moveFile", key: "actionMove"},
                    {value: "copyFile", key: "actionCopy"},
                    {value: "renameFile", key: "actionRename"},
                    {value: "deleteFile", key: "actionDelete"},
                    {value: "unzip", key: "actionUnzip"},
                    {value: "compress", key: "actionCompress"}
                ]
                onChosen: value => {
                    page.typeChoice = currentIndex
                    page.logs.setFilterActionType(value)
                }
            }
            Text {
                text: L10n.t("status")
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            RunLogChoiceBox {
                objectName: "runLogStatusBox"
                currentIndex: page.statusChoice
                promptKey: "logStatusAll"
                choices: [
                    {value: "all", key: "logStatusAll"},
                    {value: "success", key: "logStatusSuccess"},
                    {value: "fail", key: "logStatusFail"}
                ]
                onChosen: value => {
                    page.statusChoice = currentIndex
                    page.logs.setFilterStatus(value)
                }
            }
            RunLogLink {
                objectName: "runLogActionClear"
                text: L10n.t("clear")
                onActivated: {
                    page.typeChoice = -1
                    page.statusChoice = -1
                    page.logs.setFilterActionType("")
                    page.logs.setFilterStatus("all")
                }
            }
        }
    }
}
