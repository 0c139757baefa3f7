import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1296
    height: 729

    property int pressesBeneath: 0

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
    }

    MouseArea {
        objectName: "beneath"
        x: 20
        y: 600
        width: 100
        height: 60
        onPressed: root.pressesBeneath += 1
    }

    TestCase {
        name: "RuleWorkspace"
        when: windowShown

        function cleanup() {
            page.pageState.dismissMenu()
            page.pageState.currentTab = 0
            ThemeManager.locale = "zh_CN"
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
