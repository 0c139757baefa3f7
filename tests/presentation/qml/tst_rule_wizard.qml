import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh
import "contrast.js" as Contrast

Item {
    id: root

    width: 1296
    height: 860

    property int closedCount: 0

    RuleWizardDrawer {
        id: drawer
        anchors.fill: parent
        onClosed: root.closedCount += 1
    }

    // A file manager's drag of one folder.
    Item {
        id: dragged
        width: 10
        height: 10
        Drag.dragType: Drag.Internal
        Drag.keys: ["text/uri-list"]
    }

    TestCase {
        id: test

        name: "RuleWizard"
        when: windowShown

        function init() {
            ThemeManager.locale = "zh_CN"
            drawer.wizard.openNewRule()
            root.closedCount = 0
        }

        function child(name) {
            return findChild(drawer, name)
        }

        function fillToConditions() {
            drawer.wizard.scopeStep.handleCustomAdd("/tmp")
            drawer.wizard.tapStepMark(1)
            drawer.wizard.conditionStep.addNewItem([], {type: "name", label: "condTypeName", op: "contains",
                                                        value: "report", isGroup: false, exclude: false})
            tryVerify(() => child("logicBadge_") !== null)
        }

        // The box lies in the window's overlay, out of reach of the window root's control style:
        // in the dark theme it was the light style's pale box under light text.
        function test_theTestRunsProgressBoxReadsInEitherTheme() {
            const mode = ThemeManager.themeMode
            try {
                fillToConditions()
                drawer.wizard.actionStep.commitNewEntry({type: "compress", label: "", params: {}})
                drawer.wizard.tapStepMark(2)
                drawer.wizard.tapStepMark(3)
                tryVerify(() => child("previewProgress") !== null)
                const box = child("previewProgress")
                for (const theme of ["dark", "light"]) {
                    ThemeManager.themeMode = theme
                    box.open()
                    tryVerify(() => box.opened)
                    const ground = Contrast.over(box.background.color, Theme.base)
                    const ratio = Contrast.ratio(findChild(box.contentItem, "previewProgressTitle").color, ground)
                    box.close()
                    verify(ratio >= 4.5, theme + ": " + ratio.toFixed(2) + ":1")
                }
            } finally {
                ThemeManager.themeMode = mode
            }
        }

        function test_marksJumpOnlyOneStepAheadAndBack() {
            mouseClick(child("ruleWizardMark1"))
            compare(drawer.wizard.currentStep, 0)
            drawer.wizard.scopeStep.handleCustomAdd("/tmp")
            mouseClick(child("ruleWizardMark2"))
            compare(drawer.wizard.currentStep, 0)
            mouseClick(child("ruleWizardMark1"))
            compare(drawer.wizard.currentStep, 1)
            mouseClick(child("ruleWizardMark0"))
            compare(drawer.wizard.currentStep, 0)
        }

        function test_theHandleKeepsTheWidthInBounds() {
            const handle = child("ruleWizardHandle")
            mousePress(handle, 4, 300)
            mouseMove(handle, 4 + 2000, 300)
            mouseRelease(handle, 4 + 2000, 300)
            compare(drawer.wizard.drawerWidth, 520)
            mousePress(handle, 4, 300)
            mouseMove(handle, 4 - 3000, 300)
            mouseRelease(handle, 4 - 3000, 300)
            compare(drawer.wizard.drawerWidth, root.width)
        }

        function test_theBadgeTogglesTheLogicAndTheUndoBarRevivesARow() {
            fillToConditions()
            compare(drawer.wizard.conditionStep.rootLogic, "AND")
            mouseClick(child("logicBadge_"))
            compare(drawer.wizard.conditionStep.rootLogic, "OR")

            mouseClick(child("conditionDelete_0"))
            compare(drawer.wizard.conditionStep.nodes.length, 0)
            const bar = child("conditionUndoBar")
            tryVerify(() => bar.visible)
            mouseClick(child("conditionUndo"))
            compare(drawer.wizard.conditionStep.nodes.length, 1)
            verify(!bar.visible)
        }

        function rectOf(item) {
            const at = item.mapToItem(drawer, 0, 0)
            return Qt.rect(at.x, at.y, item.width, item.height)
        }

        function overlaps(a, b) {
            return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
        }

        function test_aClickOnAGroupsFirstRowCrossTakesThatRowOnly() {
            fillToConditions()
            const step = drawer.wizard.conditionStep
            step.addSubGroup()
            for (const value of ["a", "b"])
                step.addNewItem([1], {type: "name", label: "condTypeName", op: "contains", value: value,
                                      isGroup: false, exclude: false})
            tryVerify(() => child("conditionDelete_1_0") !== null)
            const rowCross = child("conditionDelete_1_0")
            const groupMark = child("groupDelete_1")
            waitForRendering(drawer)
            verify(!overlaps(rectOf(rowCross), rectOf(groupMark)))
            mouseClick(rowCross)
            compare(step.itemsAt([1]).length, 1)
            compare(step.nodes.length, 2)
        }

        function test_theLogicWordFitsItsBadgeInEitherLanguage() {
            fillToConditions()
            for (const locale of ["en_US", "zh_CN"]) {
                ThemeManager.locale = locale
                for (const logic of ["AND", "OR"]) {
                    if (drawer.wizard.conditionStep.rootLogic !== logic)
                        mouseClick(child("logicBadge_"))
                    const badge = child("logicBadge_")
                    const word = findChild(badge, "logicWord")
                    verify(word.contentWidth + 4 <= badge.width, locale + " " + logic)
                    verify(rectOf(badge).x >= rectOf(badge.parent).x, "the badge stays inside its block")
                }
            }
        }

        function test_theTappedPartOfARowIsLitWhileItIsEdited() {
            fillToConditions()
            const op = child("conditionOp_0")
            mouseClick(op)
            compare(drawer.wizard.conditionStep.editStep, "op")
            verify(op.lit)
            verify(!child("conditionType_0").lit)
            verify(!child("conditionValue_0").lit)
            drawer.wizard.conditionStep.closeOverlay()
            verify(!op.lit)
        }

        function test_aDroppedFolderIsAdded() {
            const area = child("folderDropArea")
            verify(area !== null)
            dragged.parent = area
            dragged.x = 20
            dragged.y = 20
            dragged.Drag.active = true
            tryVerify(() => drawer.wizard.scopeStep.dragging)
            dragged.Drag.active = false
            verify(!drawer.wizard.scopeStep.dragging)
            // Offscreen has no file manager: the drop's text/uri-list is handed over as a drop would.
            dragged.Drag.active = true
            tryVerify(() => drawer.wizard.scopeStep.dragging)
            findChild(drawer, "scopeStepRoot").dropUrls([Qt.resolvedUrl("file:///tmp")])
            compare(drawer.wizard.sourceFolders.length, 1)
            compare(drawer.wizard.sourceFolders[0].path, "/tmp")
            verify(!drawer.wizard.scopeStep.dragging)
        }

        function test_aHeldBackQuickAddButtonShowsItsIconAndTellsWhy() {
            const entry = drawer.wizard.scopeStep.quickAddEntries[0]
            drawer.wizard.scopeStep.handleCustomAdd(entry.path)
            const chip = child("quickAdd_" + entry.label)
            const holder = child("quickAddHolder_" + entry.label)
            tryVerify(() => !chip.enabled)
            verify(entry.icon.length > 0)
            compare(chip.emoji, entry.icon)
            verify(chip.marked, "a listed folder shows its check mark")
            mouseMove(holder, holder.width / 2, holder.height / 2)
            tryVerify(() => holder.ToolTip.visible)
            const state = drawer.wizard.scopeStep.quickAddState(entry.path)
            compare(holder.ToolTip.text, state.exists ? entry.path : L10n.t("dirNotExist"))
        }

        function test_theSubfolderHeaderEndsBeforeTheActionsHeader() {
            ThemeManager.locale = "en_US"
            const subfolders = child("scopeHeaderSubfolders")
            const actions = child("scopeHeaderActions")
            waitForRendering(drawer)
            verify(rectOf(subfolders).x + subfolders.contentWidth <= rectOf(actions).x,
                   subfolders.contentWidth + " in " + subfolders.width)
        }

        function test_aNewRuleWithNothingEnteredClosesAtOnce() {
            mouseClick(child("ruleWizardCancel"))
            compare(root.closedCount, 1)
        }
    }
}
