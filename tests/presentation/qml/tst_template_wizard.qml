import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1200
    height: 760

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
    }

    TestCase {
        name: "TemplateWizard"
        when: windowShown

        function cleanup() {
            page.pageState.closeTemplateWizards()
            page.pageState.currentTab = 0
        }

        function openedWizard(tab, objectName) {
            page.pageState.currentTab = tab
            mouseClick(findChild(page, "workspaceAddButton"))
            const entry = findChild(Overlay.overlay, "menuEntry_directCreate")
            verify(entry !== null)
            mouseClick(entry)
            const place = findChild(page, objectName)
            verify(place !== null)
            tryVerify(() => place.item !== null && place.item.item !== null)
            return place.item.item
        }

        function test_theConditionWizardOpensFromTheAddMenuAtItsShareAndDragsWithinBounds() {
            const drawer = openedWizard(1, "conditionTemplateWizardPlace")
            compare(drawer.wizard.drawerWidth, root.width * 0.6)
            compare(findChild(drawer, "templateWizardTitle").text, "新建条件模板")
            const handle = findChild(drawer, "templateWizardHandle")
            mousePress(handle, 4, 300)
            mouseMove(handle, 4 + 2000, 300)
            mouseRelease(handle, 4 + 2000, 300)
            compare(drawer.wizard.drawerWidth, 520)
            mousePress(handle, 4, 300)
            mouseMove(handle, 4 - 3000, 300)
            mouseRelease(handle, 4 - 3000, 300)
            compare(drawer.wizard.drawerWidth, root.width)
        }

        function test_theWizardsPanelIsOpaqueInBothThemes() {
            const mode = ThemeManager.themeMode
            for (const [tab, place] of [[1, "conditionTemplateWizardPlace"], [2, "actionTemplateWizardPlace"]]) {
                const drawer = openedWizard(tab, place)
                for (const theme of ["light", "dark"]) {
                    ThemeManager.themeMode = theme
                    compare(findChild(drawer, "templateWizardPanel").color.a, 1, place + " " + theme)
                }
                page.pageState.closeTemplateWizards()
                page.pageState.currentTab = 0
            }
            ThemeManager.themeMode = mode
        }

        function test_theActionWizardHidesItsBottomBarWhileTheOverlayIsOpen() {
            const drawer = openedWizard(2, "actionTemplateWizardPlace")
            compare(drawer.wizard.drawerWidth, root.width * 0.7)
            const bar = findChild(drawer, "templateWizardBottomBar")
            // An empty chain opens the editor of a new action by itself.
            tryCompare(drawer.wizard.actionStep, "overlayOpen", true)
            verify(!bar.visible)
            drawer.wizard.actionStep.closeOverlay()
            tryCompare(bar, "visible", true)
        }

        function test_anIncompleteSaveListsEachFindingBehindAnOrangeWarningSign() {
            const drawer = openedWizard(1, "conditionTemplateWizardPlace")
            drawer.wizard.nameText = " "
            drawer.wizard.save()
            const findings = findChild(page, "workspaceNoticeFindings")
            verify(findings !== null)
            tryCompare(findings, "visible", true)
            const rows = []
            for (let i = 0; i < findings.children.length; ++i) {
                if (findings.children[i].objectName === "noticeFinding")
                    rows.push(findings.children[i])
            }
            compare(rows.length, 2)
            compare(rows.map(row => findChild(row, "noticeFindingText").text), ["模板名称不能为空", "至少需要添加一个条件"])
            for (const row of rows) {
                const sign = findChild(row, "noticeFindingIcon")
                compare(sign.text, Glyphs.of("warning"))
                compare(sign.color, Theme.warning)
                verify(sign.visible && sign.width > 0)
            }
        }

        function topOf(item) {
            return item.mapToItem(page, 0, 0).y
        }

        function bottomOf(item) {
            return item.mapToItem(page, 0, item.height).y
        }

        function test_theIncompleteNoticeTakesItsOwnPlaceUnderTheTabs() {
            const drawer = openedWizard(1, "conditionTemplateWizardPlace")
            drawer.wizard.nameText = " "
            drawer.wizard.save()
            tryVerify(() => findChild(page, "workspaceNoticeFrame") !== null)
            const notice = findChild(page, "workspaceNoticeFrame")
            const tabs = findChild(page, "workspaceTabs")
            tryVerify(() => bottomOf(notice) <= topOf(tabs), 5000, "the lists start under the notice")
            verify(bottomOf(findChild(page, "workspaceTab0")) <= topOf(notice), "the notice starts under the tab strip")
            verify(bottomOf(findChild(page, "workspaceAddButton")) <= topOf(notice), "and under the add button")
            findChild(page, "workspaceNotice").close()
            tryVerify(() => findChild(page, "workspaceNoticeFrame") === null)
            tryCompare(findChild(page, "workspaceNoticePlace"), "visible", false)
        }

        function test_discardClosesTheWizard() {
            const drawer = openedWizard(1, "conditionTemplateWizardPlace")
            drawer.wizard.nameText = "Kept nowhere"
            mouseClick(findChild(drawer, "templateWizardDiscard"))
            verify(!page.pageState.conditionWizardOpen)
        }
    }
}
