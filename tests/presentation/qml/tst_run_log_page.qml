import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

// The run log page over the real run log view model and store of this test process.
Item {
    id: root

    width: 1100
    height: 700

    Component {
        id: pageComponent

        RunLogPage {
            anchors.fill: parent
        }
    }

    TestCase {
        id: test

        name: "RunLogPage"
        when: windowShown

        property var page: null
        readonly property var logs: Root.logViewModel

        function item(name) {
            return findChild(page, name) || findChild(Overlay.overlay, name)
        }

        function at(minutesAgo) {
            return new Date(Date.now() - minutesAgo * 60000)
        }

        // Opens the page and waits for its first load, which finds total records.
        function openPage(total) {
            page = createTemporaryObject(pageComponent, root)
            tryVerify(() => !logs.isLoading && logs.totalCount === total && logs.rawLogCount === Math.min(total, 50), 10000)
            tryVerify(() => total === 0 || item("runLogRow_0") !== null)
        }

        function reload() {
            page.pageModel.reload()
            tryVerify(() => !logs.isLoading, 10000)
        }

        // The text of a row's element once the table shows it (a reload may make the rows anew).
        function waitForText(name, text) {
            tryVerify(() => item(name) !== null && item(name).text === text, 10000, name + " reads " + text)
        }

        function typeInto(field, text) {
            mouseClick(field)
            for (const character of text)
                keyClick(character)
        }

        function choose(box, index) {
            box.forceActiveFocus()
            for (let step = box.currentIndex; step < index; ++step)
                keyClick(Qt.Key_Down)
            compare(box.currentIndex, index)
        }

        function init() {
            ThemeManager.locale = "zh_CN"
            ThemeManager.logPageSize = 50
            logs.clearFilters()
            PageFixture.clearLogs()
        }

        function cleanup() {
            logs.clearFilters()
            tryVerify(() => !logs.isLoading, 10000)
        }

        function test_aDragStopsAtTheLastWidthAboveFiftyAndSurvivesARestart() {
            PageFixture.putLog("r", true, "moveFile", "/data/a.txt", at(1))
            openPage(1)
            const handle = item("runLogResize_time")
            verify(handle)
            const start = handle.mapToItem(root, handle.width / 2, handle.height / 2)
            mousePress(root, start.x, start.y)
            for (let step = 1; step <= 6; ++step)
                mouseMove(root, start.x - 10 * step, start.y, -1, Qt.LeftButton)
            mouseRelease(root, start.x - 60, start.y)
            compare(ThemeManager.logColumnWidth("time"), 60)
            tryVerify(() => PageFixture.storedColumnWidth("time") === 60, 5000)
            const widths = page.widths
            const table = item("runLogTable")
            compare(widths.change, table.width - 60 - 130 - 140 - 80 - 70)
            ThemeManager.updateLogColumnWidth("time", 90)
        }

        function test_everyTitleIsWholeAtTheDefaultWidths() {
            PageFixture.putLog("r", true, "moveFile", "/data/a.txt", at(2))
            PageFixture.putLog("r", true, "copyFile", "/data/b.txt", at(1))
            openPage(2)
            for (const language of ["zh_CN", "en_US"]) {
                ThemeManager.locale = language
                for (const key of ["time", "rule", "file", "change", "action", "manage"]) {
                    const title = item("runLogTitle_" + key)
                    tryVerify(() => title.text.length > 0 && title.visible)
                    verify(!title.truncated, language + ": " + title.text + " is cut")
                }
            }
        }

        function test_rowsAndCountsAreNamedByTheirVisibleTexts() {
            PageFixture.putLog("整理下载", true, "moveFile", "/data/report.pdf", at(1))
            openPage(1)
            const parts = ["整理下载", "report.pdf", "/data/report.pdf", "移动"]
            tryVerify(() => parts.every(part => item("runLogRow_0").Accessible.name.includes(part)), 5000,
                      item("runLogRow_0").Accessible.name)
            for (const count of ["runLogTotal", "runLogSuccessCount", "runLogFailCount"])
                compare(item(count).Accessible.name, item(count).text)
        }

        function test_theStatusFilterShowsFailuresLightsItsButtonAndAddsItsChip() {
            PageFixture.putLog("ok", true, "copyFile", "/data/ok.txt", at(2))
            PageFixture.putLog("bad", false, "moveFile", "/data/bad.txt", at(1), "The process cannot access the file because it is being used by another process")
            openPage(2)
            compare(item("runLogFailCount").color, page.pageModel.palette.red)
            const button = item("runLogFilter_action")
            verify(!button.active)
            mouseClick(button)
            tryVerify(() => item("runLogActionFlyout").opened)
            choose(item("runLogStatusBox"), 2)
            tryVerify(() => logs.filterStatus === "fail" && !logs.isLoading && logs.rawLogCount === 1, 10000)
            verify(button.active)
            compare(item("runLogChipText_0").text, "仅失败")
            const error = item("runLogError_0")
            compare(error.text, "文件被占用或权限不足")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !item("runLogActionFlyout").opened)
            mouseMove(error, 4, 4)
            const raw = "The process cannot access the file because it is being used by another process"
            tryVerify(() => error.ToolTip.toolTip.visible && error.ToolTip.toolTip.text === raw, 5000)
            mouseMove(root, 1, 1)
            tryVerify(() => !error.ToolTip.toolTip.visible, 5000)
            compare(item("runLogTag_0").text, "错误")
            compare(item("runLogTotal").text, "共计 2 条运行记录 (已过滤)")
            verify(item("runLogRawCount").visible)
            ThemeManager.locale = "en_US"
            compare(item("runLogChipText_0").text, "Fail only")
            compare(item("runLogTotal").text, "2 logs (filtered)")
            compare(item("runLogRawCount").text, "(Raw: 1)")
        }

        function test_aReturnVisitReadsTheStoreAndKeepsTheFiltersWithEmptySearchBoxes() {
            PageFixture.putLog("Invoices", true, "moveFile", "/data/report.pdf", at(2))
            openPage(1)
            mouseClick(item("runLogFilter_rule"))
            tryVerify(() => item("runLogRuleFlyout").opened)
            typeInto(item("runLogRuleSearch"), "Inv")
            keyClick(Qt.Key_Escape)
            tryVerify(() => item("runLogFilter_rule").active)
            tryCompare(item("runLogTable"), "count", 1)

            page.visible = false
            PageFixture.putLog("Invoices again", true, "moveFile", "/data/later.pdf", at(1))
            page.visible = true
            tryCompare(item("runLogTable"), "count", 2, 10000)
            verify(item("runLogFilter_rule").active)
            mouseClick(item("runLogFilter_rule"))
            tryVerify(() => item("runLogRuleFlyout").opened)
            compare(item("runLogRuleSearch").text, "")
            keyClick(Qt.Key_Escape)
        }

        function test_aReloadKeepsTheShownRowsAndShowsTheNewestAtTheTop() {
            for (let minute = 60; minute >= 1; --minute)
                PageFixture.putLog("rule " + minute, true, "moveFile", "/data/" + minute + ".txt", at(minute + 1))
            openPage(60)
            const table = item("runLogTable")
            const first = item("runLogRow_0")
            PageFixture.putLog("newest", true, "copyFile", "/data/new.txt", at(0))
            reload()
            tryVerify(() => item("runLogRow_1") === first, 5000, "the first row's item is kept, one row lower")
            compare(first.color, Theme.subtleFill)
            tryVerify(() => item("runLogRow_0") !== null && item("runLogRow_0").Accessible.name.includes("newest"), 5000)
            verify(table.atYBeginning)

            table.positionViewAtEnd()
            tryVerify(() => !table.atYBeginning)
            reload()
            tryVerify(() => table.atYBeginning, 5000, "a reload shows the newest records")
        }

        function test_aChipsCloseMarkEmptiesBothSearchBoxesAndEveryFilter() {
            ThemeManager.locale = "en_US"
            PageFixture.putLog("Invoices a~b", true, "moveFile", "/data/report.pdf", at(1))
            openPage(1)
            mouseClick(item("runLogFilter_rule"))
            tryVerify(() => item("runLogRuleFlyout").opened)
            typeInto(item("runLogRuleSearch"), "a~b")
            keyClick(Qt.Key_Escape)
            tryVerify(() => item("runLogFilter_rule").active)
            verify(!item("runLogFilter_time").active)
            mouseClick(item("runLogFilter_file"))
            tryVerify(() => item("runLogFileFlyout").opened)
            typeInto(item("runLogFileSearch"), "rep")
            keyClick(Qt.Key_Escape)
            tryCompare(item("runLogChipText_1"), "text", "File: rep")
            compare(item("runLogChipText_0").text, "Rule Name: a~b")
            compare(item("runLogTable").count, 1)
            mouseClick(item("runLogChipClose_1"))
            tryVerify(() => !logs.hasActiveFilters)
            compare(item("runLogRuleSearch").text, "")
            compare(item("runLogFileSearch").text, "")
            tryVerify(() => page.pageModel.mainArea === "table", 10000)
        }

        function test_aChosenDayShowsRecordsFromItsMidnightAndTheFlyoutStaysOpen() {
            const now = new Date()
            const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 23, 50)
            PageFixture.putLog("old", true, "moveFile", "/data/old.txt", yesterday)
            PageFixture.putLog("new", true, "moveFile", "/data/new.txt", now)
            openPage(2)
            mouseClick(item("runLogFilter_time"))
            tryVerify(() => item("runLogTimeFlyout").opened)
            mouseClick(item("runLogDay_" + now.getDate()))
            tryVerify(() => logs.hasFilterStartDate && !logs.isLoading && logs.rawLogCount === 1, 10000)
            verify(item("runLogTimeFlyout").opened)
            verify(item("runLogFilter_time").active)
            mouseClick(item("runLogTimeClear"))
            tryVerify(() => !item("runLogTimeFlyout").opened)
            tryVerify(() => !logs.hasFilterStartDate && !logs.isLoading && logs.rawLogCount === 2, 10000)
        }

        function test_theCalendarStepsToAnEarlierMonthAndMarksTheOneChosenDay() {
            const now = new Date()
            const earlier = new Date(now.getFullYear(), now.getMonth() - 1, 15, 9, 0)
            PageFixture.putLog("earlier", true, "moveFile", "/data/earlier.txt", new Date(now.getFullYear(), now.getMonth() - 1, 14, 9, 0))
            PageFixture.putLog("later", true, "moveFile", "/data/later.txt", earlier)
            openPage(2)
            mouseClick(item("runLogFilter_time"))
            tryVerify(() => item("runLogTimeFlyout").opened)
            verify(item("runLogChosenDay") === null)
            mouseClick(item("runLogPreviousMonth"))
            compare(item("runLogMonthGrid").month, earlier.getMonth())
            compare(item("runLogMonthGrid").year, earlier.getFullYear())
            mouseClick(item("runLogDay_15"))
            tryVerify(() => logs.hasFilterStartDate && !logs.isLoading && logs.rawLogCount === 1, 10000)
            compare(page.pageModel.startDay.month, earlier.getMonth() + 1)
            mouseClick(item("runLogDay_16"))
            tryVerify(() => item("runLogChosenDay") !== null && item("runLogChosenDay").parent === item("runLogDay_16"))

            mouseClick(item("runLogTimeClear"))
            tryVerify(() => !item("runLogTimeFlyout").opened)
        }

        function test_theWeekdayNamesReadInTheThemesTextColour() {
            ThemeManager.themeMode = "dark"
            PageFixture.putLog("dark", true, "moveFile", "/data/dark.txt", at(1))
            openPage(1)
            mouseClick(item("runLogFilter_time"))
            tryVerify(() => item("runLogTimeFlyout").opened)
            const names = Array.from(item("runLogWeekdays").contentItem.children).filter(child => child.text !== undefined)
            compare(names.length, 7)
            for (const name of names)
                verify(Qt.colorEqual(name.color, Theme.textPrimary), name.text + " " + name.color)
            ThemeManager.themeMode = "light"
            for (const name of names)
                verify(Qt.colorEqual(name.color, Theme.textPrimary), name.text + " " + name.color)
            item("runLogTimeFlyout").close()
            tryVerify(() => !item("runLogTimeFlyout").opened)
        }

        function test_thePageSizesReloadWithTheirLimit() {
            for (let i = 0; i < 210; ++i)
                PageFixture.putLog("r" + i, true, "copyFile", "/data/" + i + ".txt", at(i))
            openPage(210)
            compare(item("runLogTable").count, 50)
            mouseClick(item("runLogPageSize_200"))
            tryCompare(item("runLogTable"), "count", 200, 10000)
            compare(ThemeManager.logPageSize, 200)
            logs.setFilterStatus("success")
            tryVerify(() => logs.filterStatus === "success" && !logs.isLoading, 10000)
            compare(item("runLogTable").count, 200)
            reload()
            compare(item("runLogTable").count, 200)
            mouseClick(item("runLogPageSize_50"))
            tryCompare(item("runLogTable"), "count", 50, 10000)
        }

        function test_exportWritesThroughTheChosenFolderAndShowsThePath() {
            PageFixture.putLog("exported", true, "moveFile", "/data/x.txt", at(1))
            openPage(1)
            const folder = PageFixture.newFolder()
            mouseClick(item("runLogExport"))
            const picker = item("runLogExportPicker")
            tryVerify(() => picker.pending)
            picker.answer([folder])
            tryVerify(() => item("confirmDialog") !== null, 10000)
            const text = item("confirmDialog").content
            verify(text.startsWith("日志已导出至：\n" + folder + "/logs_export_"))
            verify(PageFixture.readText(text.split("\n")[1]).indexOf("exported") > 0)
            verify(!item("confirmDialogCancel").visible)
            mouseClick(item("confirmDialogConfirm"))
            tryVerify(() => item("confirmDialog") === null)
        }

        function test_clearingAsksInTheDangerStyleAndEmptiesTheTable() {
            PageFixture.putLog("bad", false, "moveFile", "/data/bad.txt", at(1))
            openPage(1)
            mouseClick(item("runLogClear"))
            tryVerify(() => item("confirmDialogConfirm") !== null)
            verify(item("confirmDialogConfirm").danger)
            mouseClick(item("confirmDialogCancel"))
            tryVerify(() => item("confirmDialog") === null)
            compare(logs.totalCount, 1)
            mouseClick(item("runLogClear"))
            tryVerify(() => item("confirmDialogConfirm") !== null)
            mouseClick(item("confirmDialogConfirm"))
            tryVerify(() => logs.totalCount === 0 && page.pageModel.mainArea === "empty", 10000)
            verify(item("runLogEmpty").visible)
            compare(item("runLogSuccessCount").text, "成功 0")
            compare(item("runLogFailCount").text, "失败 0")
            compare(item("runLogFailCount").color, page.pageModel.palette.grey)
        }

        function test_theUndoLinkUndoesARealMove() {
            const moved = PageFixture.moveRealFile("report.pdf")
            verify(!PageFixture.exists(moved.source))
            PageFixture.putLog("deleted", true, "deleteFile", "/data/gone.txt", at(10))
            openPage(2)
            waitForText("runLogTag_0", "移动")
            verify(item("runLogUndo_0").enabled)
            verify(!item("runLogUndo_1").enabled)
            mouseClick(item("runLogUndo_0"))
            tryVerify(() => PageFixture.exists(moved.source), 10000)
            tryVerify(() => item("runLogUndone_0") !== null && item("runLogUndone_0").visible, 10000)
            waitForText("runLogTag_0", "移动 (已撤销)")
            // Cut to the column at its default width, the tag shows its whole text on hover.
            const tag = item("runLogTag_0")
            mouseMove(tag, 4, 4)
            tryVerify(() => tag.ToolTip.toolTip.visible && tag.ToolTip.toolTip.text === "移动 (已撤销)", 5000)
            mouseMove(root, 1, 1)
        }
    }
}
