import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

// The home page over the real dashboard view model and store of this test process.
Item {
    id: root

    width: 1100
    height: 760

    Component {
        id: pageComponent

        DashboardPage {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "DashboardPage"
        when: windowShown

        property var page: null
        readonly property var dashboard: Root.dashboardViewModel

        function item(name) {
            return findChild(page, name)
        }

        function openPage(total) {
            page = createTemporaryObject(pageComponent, root)
            tryVerify(() => !dashboard.isLoading && dashboard.totalCount === total, 10000)
            tryVerify(() => total === 0 || item("dashActivity_0") !== null)
        }

        function init() {
            ThemeManager.locale = "zh_CN"
            PageFixture.clearLogs()
        }

        function test_withoutRecordsEveryCounterReadsZeroAndTheRateIsRed() {
            openPage(0)
            compare(item("dashTotalCardValue").text, "0")
            compare(item("dashTodayCardValue").text, "0")
            compare(item("dashRateCardValue").text, "0%")
            compare(item("dashRateCardValue").color, page.pageModel.palette.red)
            verify(item("dashNoActivity").visible)
        }

        function test_yesterdayLateShowsItsTimeAndCountsOnlyInTheTotal() {
            const now = new Date()
            const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 23, 50)
            PageFixture.putLog("late", true, "copyFile", "/data/late.txt", yesterday)
            PageFixture.putLog("failed", false, "moveFile", "/data/failed.txt", now)
            openPage(2)
            compare(item("dashTotalCardValue").text, "2")
            compare(item("dashTodayCardValue").text, "1")
            compare(item("dashRateCardValue").text, "50%")
            verify(!item("dashNoActivity").visible)
            compare(item("dashActivityTime_1").text, "23:50")
            compare(item("dashActivityTag_0").text, "错误")
            compare(item("dashActivityTag_0").tint, page.pageModel.palette.red)
            compare(item("dashActivityTag_1").text, "复制")
        }

        function test_aRecentRecordIsNamedByItsVisibleTexts() {
            PageFixture.putLog("r", true, "copyFile", "/data/photo.jpg", new Date(Date.now() - 60000))
            openPage(1)
            const name = item("dashActivity_0").Accessible.name
            for (const part of ["photo.jpg", item("dashActivityTag_0").text, "/data/photo.jpg", item("dashActivityTime_0").text])
                verify(name.includes(part), name + " names " + part)
        }

        function test_theShortcutsSelectTheirPages() {
            openPage(0)
            const cases = [["dashNewRule", 2], ["dashTempStorage", 1], ["dashViewAllLogs", 3]]
            for (const [name, index] of cases) {
                ThemeManager.selectedIndex = 0
                mouseClick(item(name))
                compare(ThemeManager.selectedIndex, index, name)
            }
        }
    }
}
