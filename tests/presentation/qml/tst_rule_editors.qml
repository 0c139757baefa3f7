import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh
import "contrast.js" as Contrast

// The editing overlays of the wizard's condition and action steps, driven by mouse and keys.
Item {
    id: root

    width: 1296
    height: 860

    RuleWizardDrawer {
        id: drawer
        anchors.fill: parent
    }

    TextMetrics { id: dots; text: "..." }

    TestCase {
        name: "RuleEditors"
        when: windowShown

        function init() {
            ThemeManager.locale = "zh_CN"
            drawer.wizard.openNewRule()
            drawer.wizard.scopeStep.handleCustomAdd("/tmp")
            drawer.wizard.conditionStep.addNewItem([], {type: "name", label: "condTypeName", op: "contains",
                                                        value: "report", isGroup: false, exclude: false})
        }

        function cleanup() {
            drawer.wizard.conditionStep.ownerUserId = ""
            drawer.wizard.conditionStep.closeOverlay()
            drawer.wizard.actionStep.closeOverlay()
        }

        function child(name) {
            return findChild(drawer, name)
        }

        // Clicks the named control once it is shown and the layouts holding it are settled.
        function click(name) {
            tryVerify(() => child(name) !== null && child(name).visible && child(name).width > 0, 5000, name)
            const item = child(name)
            for (let holder = item; holder; holder = holder.parent) {
                if (isPolishScheduled(holder))
                    verify(waitForItemPolished(holder, 5000))
            }
            mouseClick(item)
        }

        function openAction() {
            drawer.wizard.actionStep.commitNewEntry({type: "compress", label: "", params: {}})
            drawer.wizard.tapStepMark(1)
            drawer.wizard.tapStepMark(2)
            const step = drawer.wizard.actionStep
            step.closeOverlay()
            step.openNewEntry()
            step.setInputMode("manual")
            tryVerify(() => child("actionType_copyFile") !== null)
            return step
        }

        function openCondition() {
            drawer.wizard.tapStepMark(1)
            const step = drawer.wizard.conditionStep
            step.openNewCondition()
            step.setInputMode("manual")
            tryVerify(() => child("conditionType_name") !== null)
            return step
        }

        function test_tabsSwitchBetweenThePickerAndTheSteps() {
            const step = openCondition()
            click("conditionTab_template")
            compare(step.inputMode, "template")
            tryVerify(() => child("templatePickerEmpty") !== null && child("templatePickerEmpty").visible)
            click("conditionTab_manual")
            compare(step.inputMode, "manual")
            tryVerify(() => child("conditionType_name") !== null)
        }

        function test_enterInTheValueBoxCommits() {
            const step = openCondition()
            click("conditionType_name")
            click("conditionOp_equals")
            tryVerify(() => child("conditionValueText") !== null)
            const field = child("conditionValueText")
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            keyClick(Qt.Key_Return)
            compare(step.overlayOpen, false)
            compare(step.nodes.length, 2)
            compare(step.nodes[1].value, "ab")
        }

        function test_aSizePresetCommitsAtOnce() {
            const step = openCondition()
            click("conditionType_size")
            click("conditionOp_greaterThan")
            tryVerify(() => child("sizePreset2") !== null)
            click("sizePreset2")
            compare(step.overlayOpen, false)
            compare(step.nodes[1].value, "10MB")
        }

        function test_aHelpLinkReachesTheDesktopHandler() {
            PageFixture.catchWebAddresses()
            openCondition()
            click("conditionType_name")
            click("conditionOp_matches")
            tryVerify(() => child("regexTutorial") !== null)
            click("regexTutorial")
            compare(PageFixture.webAddressesOpened().length, 1)
        }

        // The row's label against its ground: the row's own fill over the overlay over the window.
        function verifyChosenRowReads(name, theme) {
            const row = child(name)
            verify(row.highlighted, name)
            const ground = Contrast.over(row.background.color, Contrast.over(Theme.surface, Theme.base))
            const ratio = Contrast.ratio(row.contentItem.children[0].color, ground)
            verify(ratio >= 4.5, name + " in " + theme + ": " + ratio.toFixed(2) + ":1")
        }

        // The chosen type and operator were accent text on the control set's accent tint, 3.4:1
        // in the light theme.
        function test_theChosenTypeAndOperatorReadOnTheirRows() {
            const mode = ThemeManager.themeMode
            try {
                for (const theme of ["light", "dark"]) {
                    ThemeManager.themeMode = theme
                    const step = openCondition()
                    click("conditionType_size")
                    click("conditionOp_lessThan")
                    click("conditionBack")
                    compare(step.editStep, "op")
                    verifyChosenRowReads("conditionOp_lessThan", theme)
                    click("conditionBack")
                    compare(step.editStep, "type")
                    verifyChosenRowReads("conditionType_size", theme)
                    step.closeOverlay()
                }
            } finally {
                ThemeManager.themeMode = mode
            }
        }

        function test_aConditionIsMadeTypeOperatorValueByMouse() {
            const step = openCondition()
            click("conditionType_size")
            compare(step.editStep, "op")
            verify(child("conditionBack").enabled)
            click("conditionOp_lessThan")
            tryVerify(() => child("sizeNumber") !== null)
            verify(!child("conditionConfirm").enabled, "no value yet")
            const number = child("sizeNumber")
            number.forceActiveFocus()
            keyClick(Qt.Key_2)
            keyClick(Qt.Key_5)
            click("sizeUnitKB")
            compare(step.editNode.value, "25KB")
            verify(child("conditionConfirm").enabled)
            click("conditionBack")
            compare(step.editStep, "op")
            click("conditionConfirm")
            compare(step.editStep, "value")
            click("conditionConfirm")
            compare(step.overlayOpen, false)
            compare(step.nodes[1].type, "size")
            compare(step.nodes[1].op, "lessThan")
            compare(step.nodes[1].value, "25KB")
        }

        function test_aTemplateCardAddsItsConditionsToTheRoot() {
            const step = openCondition()
            step.ownerUserId = "qml-templates"
            PageFixture.putConditionTemplate("qml-templates", "Two names",
                '[{"type":"name","label":"condTypeName","op":"contains","value":"x","isGroup":false,"exclude":false},' +
                '{"type":"name","label":"condTypeName","op":"contains","value":"y","isGroup":false,"exclude":false}]')
            click("conditionTab_template")
            click("templateCard0")
            compare(step.overlayOpen, false)
            compare(step.nodes.length, 3)
            compare(step.nodes[2].value, "y")
            compare(step.rootLogic, "AND")
        }

        function test_anActionIsChosenSetAndConfirmedByMouse() {
            const step = openAction()
            click("actionType_copyFile")
            compare(step.editType, "copyFile")
            verify(child("cleanEmptySwitch") === null || !child("cleanEmptySwitch").visible, "copy has no clean-empty switch")
            const field = child("moveTargetField")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Slash)
            keyClick(Qt.Key_S)
            click("conflict_skip")
            verify(child("actionConfirm").enabled)
            click("actionConfirm")
            compare(step.overlayOpen, false)
            const copy = step.entries.find(entry => entry.type === "copyFile")
            compare(copy.params.target, "/s")
            compare(copy.params.conflict, "skip")
        }

        function test_theTargetFolderPickerIsTitledAsItsBox() {
            openAction()
            click("actionType_moveFile")
            for (const locale of ["zh_CN", "en_US"]) {
                ThemeManager.locale = locale
                compare(child("moveTargetPicker").title, L10n.t("actSelectFolder"))
            }
        }

        function test_unzipConfirmsIntoItsSecondPageAndBack() {
            const step = openAction()
            click("actionType_unzip")
            compare(child("actionConfirm").Accessible.name, L10n.t("actBtnConfirmContinue"))
            click("actionConfirm")
            compare(step.editStep, "advanced")
            click("actionBack")
            compare(step.editStep, "core")
            click("actionBack")
            compare(step.editType, "", "a new entry goes back to the type list")
            click("actionType_deleteFile")
            click("deleteMode_permanent")
            click("actionConfirm")
            compare(step.overlayOpen, false)
            compare(step.entries.find(entry => entry.type === "deleteFile").params.mode, "permanent")
        }

        function test_keysIntoASegmentBoxRebuildTheTemplate() {
            drawer.wizard.actionStep.commitNewEntry({type: "compress", label: "", params: {}})
            drawer.wizard.tapStepMark(1)
            drawer.wizard.tapStepMark(2)
            const step = drawer.wizard.actionStep
            step.openNewEntry()
            step.setInputMode("manual")
            step.pickActionType("createDir")
            step.applyPreset("folderName", "{Year}")
            tryVerify(() => child("folderName_t_0") !== null)
            const box = child("folderName_t_0")
            box.forceActiveFocus()
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Slash)
            compare(step.editParams.folderName, "{Year}x")
            compare(box.text, "x")
        }

        function bottomOf(item) {
            return item.mapToItem(drawer, 0, item.height).y
        }

        function topOf(item) {
            return item.mapToItem(drawer, 0, 0).y
        }

        function test_theChainEndsAboveTheOpenEditorAndTheUndoBar() {
            const step = openAction()
            const scroller = child("actionChainScroller")
            tryVerify(() => child("actionEditOverlayLoader").item !== null)
            waitForRendering(drawer)
            verify(bottomOf(scroller) <= topOf(child("actionEditOverlayLoader")) + 1, "under the editor")
            step.closeOverlay()
            step.deleteEntry(0)
            const bar = child("actionUndoBar")
            tryVerify(() => bar.visible)
            waitForRendering(drawer)
            verify(bottomOf(scroller) <= topOf(bar), "under the undo bar")
        }

        // The opacity an item is drawn with inside `holder`, its own and that of every item between.
        function opacityWithin(item, holder) {
            let opacity = 1
            for (let inner = item; inner !== holder; inner = inner.parent)
                opacity *= inner.opacity
            return opacity
        }

        function test_aSkippedCardIsDimmedAllButItsNote() {
            const step = drawer.wizard.actionStep
            step.commitNewEntry({type: "moveFile", label: "", params: {}})
            step.appendTemplateEntries([{type: "copyFile", label: "", params: {}}])
            drawer.wizard.tapStepMark(1)
            drawer.wizard.tapStepMark(2)
            step.closeOverlay()
            const skipped = step.entries.length - 1
            verify(step.isBlocked(skipped))
            tryVerify(() => child("actionBlocked" + skipped) !== null && child("actionBlocked" + skipped).visible)
            const card = child("actionCard" + skipped)
            fuzzyCompare(opacityWithin(child("actionSummary" + skipped), card), 0.6, 0.001)
            compare(opacityWithin(child("actionBlocked" + skipped), card), 1)
            compare(card.opacity, 1)
            compare(opacityWithin(child("actionSummary0"), child("actionCard0")), 1, "the card before it is not dimmed")
        }

        function test_theNewGroupNameFieldShowsItsWholeHint() {
            for (const locale of ["zh_CN", "en_US"]) {
                ThemeManager.locale = locale
                const step = openCondition()
                click("conditionType_ext")
                if (step.editStep === "op")
                    click("conditionConfirm")
                tryVerify(() => child("extNewGroup") !== null)
                click("extNewGroup")
                const field = child("extNewGroupName")
                tryVerify(() => field.visible && field.width > 0)
                dots.font = field.font
                dots.text = field.placeholderText
                tryVerify(() => field.width - field.leftPadding - field.rightPadding >= dots.advanceWidth, 2000,
                          locale + ": " + field.width + " for " + dots.advanceWidth)
                step.closeOverlay()
            }
            dots.text = "..."
        }

        function test_theEmptyBoxAfterTheLastBlockIsSeenAtRest() {
            const step = openAction()
            step.pickActionType("createDir")
            step.applyPreset("folderName", "{Date}")
            tryVerify(() => child("folderName_t_0") !== null)
            const box = child("folderName_t_0")
            compare(box.text, "")
            verify(!box.activeFocus)
            dots.font = box.font
            verify(box.width - box.leftPadding - box.rightPadding >= dots.advanceWidth,
                   "the \"...\" fits: " + box.width)
            verify(box.background !== null && box.background.visible)
            verify(box.background.border.color.a >= 0.3, "its frame shows")
        }
    }
}
