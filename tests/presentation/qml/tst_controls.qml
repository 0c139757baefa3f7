import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1296
    height: 729

    property int invoked: -1
    property string requestedMode: ""
    property int clicks: 0

    NavigationView {
        id: navigation

        anchors.fill: parent
        displayMode: "expanded"
        selectedIndex: 0
        items: [
            {title: L10n.t("dashboard"), glyph: "home", objectName: "navDashboard"},
            {title: L10n.t("tempStorage"), glyph: "package", objectName: "navTempStorage"}
        ]
        footerItems: [
            {title: "UID: 42", glyph: "contact", objectName: "navAccount"},
            {title: L10n.t("feedback"), glyph: "feedback", badge: ThemeManager.feedbackHasReply, objectName: "navFeedback"}
        ]
        onItemInvoked: index => {
            root.invoked = index
            selectedIndex = index
        }
        onDisplayModeRequested: mode => root.requestedMode = mode

        TextField { objectName: "pageField" }
        Text { objectName: "pageLabel"; text: L10n.t("tempStorage") }
        Item {}
        Item {}
    }

    GradientFilledButton { id: idle; objectName: "idleButton"; text: "idle" }
    GradientFilledButton { id: active; objectName: "activeButton"; x: 200; text: "go"; handler: () => root.clicks += 1 }
    CommonFooter { id: emptyFooter; y: 300; width: 400; title: "help"; lines: [] }
    CommonFooter { id: fullFooter; y: 400; width: 400; title: "help"; lines: ["one", "two"] }
    InfoBar { id: bar; y: 500; width: 400; visible: false; duration: 50 }
    PathPicker { id: picker; title: "pick" }
    WorkspaceHoverCell { id: ruleCell; x: 600; width: 200; height: 40; text: "VISIBLE-NAME-123" }
    Button { id: anchorButton; objectName: "anchorButton"; x: 600; y: 300; text: "anchor" }
    Flyout {
        id: flyout
        Text { text: "inside" }
    }

    SignalSpy { id: pickedSpy; target: picker; signalName: "picked" }
    SignalSpy { id: cancelledSpy; target: picker; signalName: "cancelled" }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            ThemeManager.locale = "zh_CN"
            navigation.displayMode = "expanded"
            navigation.selectedIndex = 0
        }

        function test_selectingAFooterItemReportsItsIndexInTheWholePane() {
            mouseClick(findChild(navigation, "navFeedback"))
            compare(root.invoked, 3)
        }

        function test_theReplyDotFollowsTheFlag() {
            ThemeManager.feedbackHasReply = false
            verify(!findChild(navigation, "navFeedbackBadge").visible)
            ThemeManager.feedbackHasReply = true
            verify(findChild(navigation, "navFeedbackBadge").visible)
            ThemeManager.feedbackHasReply = false
        }

        function test_theToggleAsksTheOwnerForCompact() {
            mouseClick(findChild(navigation, "navigationToggle"))
            compare(root.requestedMode, "compact")
            compare(navigation.displayMode, "expanded")
        }

        function test_minimalOpensThePaneOverTheContentAndAPickClosesIt() {
            navigation.displayMode = "minimal"
            mouseClick(findChild(navigation, "navigationMinimalToggle"))
            verify(navigation.paneOpen)
            mouseClick(findChild(navigation, "navTempStorageOverlay"))
            compare(root.invoked, 1)
            verify(!navigation.paneOpen)
        }

        function test_pagesKeepTheirStateAcrossSelectionLanguageAndTheme() {
            const field = findChild(navigation, "pageField")
            field.text = "typed"
            navigation.selectedIndex = 1
            ThemeManager.locale = "en_US"
            ThemeManager.themeMode = "dark"
            compare(findChild(navigation, "pageLabel").text, "Temp Storage")
            ThemeManager.locale = "zh_CN"
            compare(findChild(navigation, "pageLabel").text, "临时收纳")
            ThemeManager.themeMode = "light"
            navigation.selectedIndex = 0
            compare(findChild(navigation, "pageField"), field)
            compare(field.text, "typed")
        }

        function test_textsTakeArgumentsInTheOrderWritten() {
            compare(L10n.t("newVersionWithDate", {version: "{date}", date: "2024-05-01"}), "V2024-05-01   2024-05-01")
            compare(L10n.t("newVersionAvailable", {version: "1.2.3"}), "V1.2.3")
            compare(L10n.t("downloadingProgress", {percent: 42}), "正在下载 42%...")
            compare(L10n.t("loading"), "loading")
        }

        // The items under an item that carry the accessible role, depth first.
        function namesWithRole(item, role) {
            let names = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                const accessible = child.Accessible
                if (accessible && accessible.role === role && accessible.name.length > 0)
                    names.push(accessible.name)
                names = names.concat(namesWithRole(child, role))
            }
            return names
        }

        function test_controlsAreNamedByTheirVisibleText() {
            const cases = [
                {item: idle, name: "idle"},
                {item: findChild(navigation, "navDashboard"), name: L10n.t("dashboard")},
                {item: findChild(navigation, "navAccount"), name: "UID: 42"},
                {item: ruleCell, name: "VISIBLE-NAME-123"},
            ]
            for (const row of cases)
                compare(row.item.Accessible.name, row.name)
            mouseClick(fullFooter, 50, 18)
            compare(namesWithRole(fullFooter, Accessible.StaticText), ["one", "two"])
            verify(namesWithRole(fullFooter, Accessible.Button).includes("help"))
            mouseClick(fullFooter, 50, 18)
        }

        function test_aButtonWithoutHandlerIsDisabledWithTheArrowCursor() {
            verify(!idle.enabled)
            compare(idle.cursorShape, Qt.ArrowCursor)
            mouseClick(idle)
            verify(active.enabled)
            compare(active.cursorShape, Qt.PointingHandCursor)
            mouseClick(active)
            compare(root.clicks, 1)
            compare(idle.leftPadding, 20)
            compare(idle.topPadding, 10)
        }

        function test_aFooterWithoutLinesShowsOnlyItsHeaderAndOpensOnClick() {
            compare(emptyFooter.implicitHeight, 37 + 4)
            compare(fullFooter.implicitHeight, 41)
            mouseClick(fullFooter, 50, 18)
            verify(fullFooter.implicitHeight > 41 + 32)
            mouseClick(fullFooter, 50, 18)
            compare(fullFooter.implicitHeight, 41)
        }

        function test_anInfoBarHidesItselfAfterItsDuration() {
            bar.show(L10n.t("shareCopied"), "success")
            verify(bar.visible)
            compare(bar.content, "已复制到剪贴板，快去分享吧")
            tryVerify(() => !bar.visible, 5000)
        }

        function test_aFlyoutOpensBelowItsButtonAndAClickOutsideClosesIt() {
            flyout.openAt(anchorButton)
            tryVerify(() => flyout.opened)
            const below = anchorButton.mapToItem(flyout.parent, 0, anchorButton.height)
            verify(flyout.y >= below.y)
            verify(Math.abs(flyout.x + flyout.width / 2 - (below.x + anchorButton.width / 2)) < 1)
            mouseClick(root, 5, 700)
            tryVerify(() => !flyout.visible)
        }

        function test_theClipboardTakesText() {
            Clipboard.setText(L10n.t("shareText", {siteUrl: "https://example.invalid"}))
            verify(Clipboard.text().endsWith("https://example.invalid"))
        }

        function test_testsAnswerThePicker() {
            picker.pick()
            verify(picker.pending)
            picker.answer(["/tmp/chosen"])
            compare(pickedSpy.count, 1)
            compare(pickedSpy.signalArguments[0][0], ["/tmp/chosen"])
            picker.pick()
            picker.answer(null)
            compare(cancelledSpy.count, 1)
            verify(!picker.pending)
        }
    }
}
