import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh

// The editing overlays of the wizard's condition and action steps, driven by mouse and keys.
Item {
    id: root

    width: 1296
    height: 860

    RuleWizardDrawer {
        id: drawer
        anchors.fill: parent
    }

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
            drawer.wizard.conditionStep.closeOverlay()
            drawer.wizard.actionStep.closeOverlay()
        }

        function child(name) {
            return findChild(drawer, name)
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
            mouseClick(child("conditionTab_template"))
            compare(step.inputMode, "template")
            tryVerify(() => child("templatePickerEmpty") !== null && child("templatePickerEmpty").visible)
            mouseClick(child("conditionTab_manual"))
            compare(step.inputMode, "manual")
            tryVerify(() => child("conditionType_name") !== null)
        }

        function test_enterInTheValueBoxCommits() {
            const step = openCondition()
            mouseClick(child("conditionType_name"))
            mouseClick(child("conditionOp_equals"))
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
            mouseClick(child("conditionType_size"))
            mouseClick(child("conditionOp_greaterThan"))
            tryVerify(() => child("sizePreset2") !== null)
            mouseClick(child("sizePreset2"))
            compare(step.overlayOpen, false)
            compare(step.nodes[1].value, "10MB")
        }

        function test_aHelpLinkReachesTheDesktopHandler() {
            PageFixture.catchWebAddresses()
            openCondition()
            mouseClick(child("conditionType_name"))
            mouseClick(child("conditionOp_matches"))
            tryVerify(() => child("regexTutorial") !== null)
            mouseClick(child("regexTutorial"))
            compare(PageFixture.webAddressesOpened().length, 1)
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
    }
}
