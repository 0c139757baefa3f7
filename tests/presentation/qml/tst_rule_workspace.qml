import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh
import Quillmarsh.Samples

Item {
    id: root

    width: 1296
    height: 729

    property int pressesBeneath: 0

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
    }

    // A row's tooltip beneath a drawer: it follows the hover of this handler.
    Item {
        x: 300
        y: 300
        width: 200
        height: 100

        HoverHandler { id: hoverBeneath }
    }

    Component {
        id: cloudDrawerComponent

        CloudDrawer {
            anchors.fill: parent
            dataType: "rule_template"
            selectMode: true
            pageState: WorkspaceSamples
        }
    }

    Component {
        id: filledRulesComponent
        ExecutionRulesView {
            anchors.fill: parent
            ruleViewModel: Root.ruleViewModel
            userViewModel: Root.userViewModel
        }
    }

    MouseArea {
        objectName: "beneath"
        x: 20
        y: 600
        width: 100
        height: 60
        onPressed: root.pressesBeneath += 1
    }

    Component {
        id: rulesComponent

        ExecutionRulesView {
            height: 300
            ruleViewModel: Root.ruleViewModel
            userViewModel: Root.userViewModel
        }
    }

    Component {
        id: templatesComponent

        TemplateLibraryView {
            height: 300
            listState: ConditionLibraryViewState { language: L10n.language; userViewModel: Root.userViewModel }
        }
    }

    Component {
        id: watchdogComponent

        WatchdogView {
            height: 400
            listState: WatchdogViewState { language: L10n.language; userViewModel: Root.userViewModel }
        }
    }

    TestCase {
        name: "RuleWorkspace"
        when: windowShown

        // The Text item under the item that shows the text.
        function textShowing(item, text) {
            if (item.text === text && item.truncated !== undefined)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = textShowing(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_ruleNameAndDescriptionShareTheRow3To7UnderTheirTitles_data() {
            return [{tag: "wide", width: 1200}, {tag: "narrower", width: 960}]
        }

        function test_ruleNameAndDescriptionShareTheRow3To7UnderTheirTitles(data) {
            const uuid = PageFixture.putRule("VISIBLE-NAME-123", "DESC-TEXT-456")
            const view = createTemporaryObject(rulesComponent, root, {width: data.width})
            tryVerify(() => findChild(view, "ruleNameCell") !== null)
            waitForRendering(view)
            const cells = [findChild(view, "ruleNameCell"), findChild(view, "ruleDescriptionCell")]
            const titles = [findChild(view, "ruleNameHeader"), findChild(view, "ruleDescriptionHeader")]
            for (let i = 0; i < 2; ++i) {
                compare(cells[i].mapToItem(view, 0, 0).x, titles[i].mapToItem(view, 0, 0).x)
                compare(cells[i].width, titles[i].width)
            }
            fuzzyCompare(cells[0].width * 7, cells[1].width * 3, 0.01)
            const controls = findChild(view, "ruleRunNow")
            verify(cells[1].mapToItem(view, cells[1].width, 0).x <= controls.mapToItem(view, 0, 0).x)
            const name = textShowing(cells[0], "VISIBLE-NAME-123")
            verify(name !== null)
            verify(!name.truncated)
            verify(!textShowing(cells[1], "DESC-TEXT-456").truncated)
            Root.ruleViewModel.deleteRuleQml(uuid)
        }

        // Each cell of a row starts under its column title and is as wide; the shared cells
        // split what is left of the row by their parts.
        function checkColumns(view, columns) {
            waitForRendering(view)
            let partWidth = 0
            for (const column of columns) {
                const cell = findChild(view, column.cell)
                const title = findChild(view, column.title)
                verify(cell !== null && title !== null, column.cell)
                // Layouts place cells on whole pixels.
                fuzzyCompare(cell.mapToItem(view, 0, 0).x, title.mapToItem(view, 0, 0).x, 1)
                fuzzyCompare(cell.width, title.width, 1)
                if (partWidth === 0)
                    partWidth = cell.width / column.parts
                fuzzyCompare(cell.width, partWidth * column.parts, column.parts)
            }
            const last = findChild(view, columns[columns.length - 1].cell)
            verify(last.mapToItem(view, last.width, 0).x <= view.width - 12 - 128)
        }

        function test_templateNameAndDescriptionShareTheRow3To7UnderTheirTitles_data() {
            return [{tag: "wide", width: 1200}, {tag: "narrower", width: 760}]
        }

        function test_templateNameAndDescriptionShareTheRow3To7UnderTheirTitles(data) {
            PageFixture.putConditionTemplate("guest", "VISIBLE-NAME-123",
                '[{"type":"name","label":"condTypeName","op":"contains","value":"x","isGroup":false,"exclude":false}]')
            const view = createTemporaryObject(templatesComponent, root, {width: data.width})
            tryVerify(() => findChild(view, "templateNameCell") !== null)
            checkColumns(view, [{cell: "templateNameCell", title: "templateNameHeader", parts: 3},
                                {cell: "templateDescriptionCell", title: "templateDescriptionHeader", parts: 7}])
            const name = textShowing(findChild(view, "templateNameCell"), "VISIBLE-NAME-123")
            verify(name !== null && !name.truncated)
            const row = findChild(view, "templateNameCell").parent.parent
            verify(row.Accessible.name.startsWith("VISIBLE-NAME-123"), row.Accessible.name)
        }

        function test_protectionColumnsShareTheRow1To1To3To4UnderTheirTitles_data() {
            return [{tag: "wide", width: 1200}, {tag: "narrower", width: 760}]
        }

        function test_protectionColumnsShareTheRow1To1To3To4UnderTheirTitles(data) {
            const view = createTemporaryObject(watchdogComponent, root, {width: data.width})
            view.listState.saveWizardResult("", {target: "/data/kept", nature: "Blacklist", type: "Dir",
                                                 desc: "DESC-TEXT-456"})
            tryVerify(() => findChild(view, "watchdogNatureCell") !== null)
            checkColumns(view, [{cell: "watchdogNatureCell", title: "watchdogHeader_thNature", parts: 1},
                                {cell: "watchdogTypeCell", title: "watchdogHeader_thType", parts: 1},
                                {cell: "watchdogTargetCell", title: "watchdogHeader_thTarget", parts: 3},
                                {cell: "watchdogDescriptionCell", title: "watchdogHeader_thDesc", parts: 4}])
            verify(!textShowing(findChild(view, "watchdogDescriptionCell"), "DESC-TEXT-456").truncated)
            const row = findChild(view, "watchdogNatureCell").parent.parent
            for (const part of [L10n.t("wdBlacklist"), L10n.t("thDir"), "/data/kept", "DESC-TEXT-456"])
                verify(row.Accessible.name.includes(part), row.Accessible.name)
        }

        function test_protectionRowsEndBeforeTheScrollBar() {
            const view = createTemporaryObject(watchdogComponent, root, {width: 1000, height: 200})
            for (const name of ["one", "two", "three"])
                view.listState.saveWizardResult("", {target: "/scrolled/" + name, nature: "Whitelist", type: "Dir", desc: ""})
            const list = findChild(view, "watchdogList")
            tryVerify(() => list.count >= 3 && list.contentHeight > list.height, 5000, "the list scrolls")
            waitForRendering(view)
            const barLeft = findChild(view, "watchdogScrollBar").mapToItem(list, 0, 0).x
            verify(barLeft < list.width)
            const switches = findChildren(list, "watchdogSwitch").filter(item => item.visible)
            verify(switches.length > 0)
            for (const item of switches) {
                verify(item.mapToItem(list, item.width, 0).x <= barLeft, "a switch ends before the scroll bar")
                const row = item.parent.parent.parent
                verify(row.mapToItem(list, row.width, 0).x <= barLeft, "its row too")
            }
        }

        function cleanup() {
            page.pageState.dismissMenu()
            page.pageState.currentTab = 0
            ThemeManager.locale = "zh_CN"
        }

        function test_aFinishedUploadNoticeReplacesTheRunningOne() {
            page.pageState.notice("info", "", "Uploading...", "uploadAll")
            page.pageState.notice("warning", "Other", "Kept", "")
            page.pageState.notice("success", "Upload All", "Backup complete", "uploadAll")
            const shown = findChildren(page, "workspaceNotice")
            compare(shown.map(bar => bar.content).sort(), ["Backup complete", "Kept"])
            for (const bar of shown)
                bar.closed()
            tryVerify(() => findChildren(page, "workspaceNotice").length === 0)
        }

        function findChildren(item, name) {
            let found = item.objectName === name ? [item] : []
            for (let index = 0; index < item.children.length; ++index)
                found = found.concat(findChildren(item.children[index], name))
            return found
        }

        function namesOf(list) {
            const names = []
            for (let index = 0; index < list.count; ++index)
                names.push(list.itemAtIndex(index) ? list.itemAtIndex(index).name : "")
            return names
        }

        function test_aRuleDraggedByItsHandleMovesDownTheList() {
            PageFixture.replaceRules(["First", "Second", "Third"])
            const view = createTemporaryObject(filledRulesComponent, root)
            const list = findChild(view, "rulesList")
            tryVerify(() => list.count === 3 && namesOf(list).join() === "First,Second,Third")
            waitForRendering(view)
            const handle = findChild(list.itemAtIndex(0), "ruleDragHandle")
            // Aimed in the view's frame: the dragged card, handle and all, follows the pointer.
            const start = handle.mapToItem(view, handle.width / 2, handle.height / 2)
            const rows = 2 * view.rowHeight + 2
            mousePress(view, start.x, start.y)
            for (let step = 1; step <= 10; ++step)
                mouseMove(view, start.x, start.y + rows * step / 10)
            mouseRelease(view, start.x, start.y + rows)
            tryVerify(() => namesOf(list).join() === "Second,Third,First", 5000, namesOf(list).join())
            PageFixture.replaceRules([])
        }

        function test_rowsAreAnnouncedByTheRuleNameAndTheHandleByItsOwn() {
            PageFixture.replaceRules(["First", "Second"])
            const view = createTemporaryObject(filledRulesComponent, root)
            const list = findChild(view, "rulesList")
            tryVerify(() => list.count === 2 && namesOf(list).join() === "First,Second")
            for (let index = 0; index < 2; ++index) {
                const row = list.itemAtIndex(index)
                compare(row.Accessible.role, Accessible.Row)
                compare(row.Accessible.name, row.name)
                const handle = findChild(row, "ruleDragHandle")
                verify(!handle.Accessible.ignored)
                compare(handle.Accessible.name, L10n.t("dragToSort"))
            }
            PageFixture.replaceRules([])
        }

        function test_withNoEnabledRuleTheDisabledRowsFollowTheHeaderWithoutSeparator() {
            PageFixture.replaceRules(["Only"])
            const view = createTemporaryObject(filledRulesComponent, root)
            const list = findChild(view, "rulesList")
            tryVerify(() => list.count === 1 && list.itemAtIndex(0) !== null)
            view.listState.toggleRule(list.itemAtIndex(0).uuid)
            tryVerify(() => list.itemAtIndex(0) !== null && !list.itemAtIndex(0).isEnabled)
            verify(!findChild(list.itemAtIndex(0), "disabledRulesSeparator").visible)
            PageFixture.replaceRules([])
        }

        function test_tabsFollowTheChoiceAndTipsTheLanguage() {
            mouseClick(findChild(page, "workspaceTab2"))
            compare(page.pageState.currentTab, 2)
            const footer = findChild(page, "workspaceFooter")
            compare(footer.title, "动作模板")
            compare(footer.lines[0], "动作模板将常用操作打包复用，如移动到指定目录、重命名等。")
            ThemeManager.locale = "en_US"
            compare(footer.title, "Actions")
            compare(footer.lines[0], "Action templates package common operations like move, rename, etc.")
            compare(findChild(page, "workspaceTabs").currentIndex, 2)
        }

        function test_menuNearTheRightEdgeEndsEightBeforeIt() {
            const button = findChild(page, "workspaceAddButton")
            mouseClick(button)
            const menu = page.addMenu
            tryCompare(menu, "opened", true)
            const corner = button.mapToItem(null, 0, button.height)
            compare(menu.y, corner.y + 4)
            compare(menu.x, corner.x + 200 > root.Window.width ? root.Window.width - 208 : corner.x)
            verify(menu.x + menu.width <= root.Window.width - 8)
        }

        function test_aPressOutsideClosesTheMenuAndReachesTheControlBeneath() {
            mouseClick(findChild(page, "workspaceAddButton"))
            verify(page.pageState.isMenuOpen)
            mousePress(root, 60, 630)
            mouseRelease(root, 60, 630)
            tryCompare(page.pageState, "isMenuOpen", false)
            compare(root.pressesBeneath, 1)
        }

        // The drawer covers the list; a tooltip of the row under the pointer showed through it.
        function test_theCloudDrawerKeepsTheHoverFromTheListBeneath() {
            mouseMove(root, 10, 10)
            createTemporaryObject(cloudDrawerComponent, root)
            mouseMove(root, 400, 350)
            wait(50)
            verify(!hoverBeneath.hovered)
        }

        function test_directCreateOpensTheRuleWizardPlace() {
            mouseClick(findChild(page, "workspaceAddButton"))
            const entry = findChild(Overlay.overlay, "menuEntry_directCreate")
            verify(entry !== null)
            mouseClick(entry)
            verify(!page.pageState.isMenuOpen)
            verify(page.pageState.ruleWizardOpen)
            page.pageState.closeRuleWizard()
        }
    }
}
