import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import QtTest
import Quillmarsh

Item {
    id: root

    width: 900
    height: 600

    TestCase {
        id: test

        name: "ConfirmDialog"
        when: windowShown

        property var result: "pending"

        function init() {
            result = "pending"
            ThemeManager.locale = "zh_CN"
        }

        function button(name) {
            return findChild(Overlay.overlay, name)
        }

        function openDialog(options) {
            ConfirmDialog.show(root, options).then(value => test.result = value)
            tryVerify(() => button("confirmDialogConfirm") !== null && button("confirmDialogConfirm").visible)
        }

        function waitForResult() {
            tryVerify(() => test.result !== "pending")
            tryVerify(() => button("confirmDialogConfirm") === null)
        }

        function test_onlyRequiredInputsGiveCancelInChineseEvenInEnglish() {
            ThemeManager.locale = "en_US"
            openDialog({title: "T", content: "C", confirmText: "Go"})
            const cancel = button("confirmDialogCancel")
            verify(cancel.visible)
            compare(cancel.text, "取消")
            compare(button("confirmDialogConfirm").text, "Go")
            mouseClick(cancel)
            waitForResult()
            compare(test.result, false)
        }

        function test_confirmAnswersTrue() {
            openDialog({title: "T", content: "C", confirmText: "Go", cancelText: "No"})
            compare(button("confirmDialogCancel").text, "No")
            mouseClick(button("confirmDialogConfirm"))
            waitForResult()
            compare(test.result, true)
        }

        function test_closingAnyOtherWayAnswersNoValue() {
            openDialog({title: "T", content: "C", confirmText: "Go"})
            keyClick(Qt.Key_Escape)
            waitForResult()
            compare(test.result, undefined)

            test.result = "pending"
            openDialog({title: "T", content: "C", confirmText: "Go"})
            mouseClick(root, 5, 5)
            waitForResult()
            compare(test.result, undefined)
        }

        function test_theTitleGlyphIsAccentUnlessTheCallerNamesItsColour() {
            openDialog({title: "T", content: "C", confirmText: "Go", titleIcon: "warning"})
            verify(Qt.colorEqual(button("confirmDialogTitleIcon").color, Theme.accent))
            keyClick(Qt.Key_Escape)
            waitForResult()

            test.result = "pending"
            openDialog({title: "T", content: "C", confirmText: "Go", titleIcon: "warning", titleIconColor: "#f7630c"})
            verify(Qt.colorEqual(button("confirmDialogTitleIcon").color, "#f7630c"))
            keyClick(Qt.Key_Escape)
            waitForResult()
        }

        function test_dangerPaintsTheConfirmButtonRed() {
            openDialog({title: "T", content: "C", confirmText: "Delete", confirmStyle: "danger", titleIcon: "warning"})
            const confirm = button("confirmDialogConfirm")
            verify(confirm.danger)
            compare(String(confirm.look.gradientEnd), "#cc0000")
            keyClick(Qt.Key_Escape)
            waitForResult()
        }

        function test_aBoxWithoutCancelTextOrHandlerHasOneButton() {
            const box = boxComponent.createObject(root, {title: "T", content: "C", confirmText: "OK"})
            box.confirmHandler = () => box.finish(true)
            let answer = "pending"
            box.finished.connect(value => answer = value)
            box.open()
            tryVerify(() => button("confirmDialogConfirm") !== null)
            verify(!button("confirmDialogCancel").visible)
            mouseClick(button("confirmDialogConfirm"))
            tryVerify(() => answer === true)
            tryVerify(() => button("confirmDialogConfirm") === null)
        }

        function test_statefulDialogTakesANewConfirmTextAndStyle() {
            let setStateLater = null
            let builds = 0
            let redrawLater = null
            ConfirmDialog.showStateful(root, {
                title: "T",
                titleIcon: "package",
                cancelText: "No",
                confirmText: "Stop",
                content: (redraw, setState) => {
                    setStateLater = setState
                    redrawLater = redraw
                    return contentComponent
                }
            }).then(value => test.result = value)
            tryVerify(() => button("confirmDialogConfirm") !== null && button("confirmDialogConfirm").visible)
            const confirm = button("confirmDialogConfirm")
            compare(confirm.text, "Stop")
            verify(!confirm.danger)
            setStateLater({confirmText: "Stop and delete", confirmStyle: "danger"})
            compare(confirm.text, "Stop and delete")
            verify(confirm.danger)
            redrawLater()
            mouseClick(confirm)
            waitForResult()
            compare(test.result, "confirm")

            test.result = "pending"
            ConfirmDialog.showStateful(root, {title: "T", titleIcon: "package", cancelText: "No",
                                              confirmText: "Stop", content: () => contentComponent})
                .then(value => test.result = value)
            tryVerify(() => button("confirmDialogCancel") !== null && button("confirmDialogCancel").visible)
            mouseClick(button("confirmDialogCancel"))
            waitForResult()
            compare(test.result, undefined)
        }

        // The box lies in the window's overlay, where the control style of the page it was opened
        // over does not reach: a check box in it was drawn black on the dark box.
        function test_controlsInTheBoxTakeTheCurrentTheme() {
            const mode = ThemeManager.themeMode
            try {
                for (const theme of ["dark", "light"]) {
                    ThemeManager.themeMode = theme
                    test.result = "pending"
                    ConfirmDialog.showStateful(root, {title: "T", cancelText: "No", confirmText: "Stop",
                                                      content: () => checkBoxContent}).then(value => test.result = value)
                    tryVerify(() => button("dialogCheckBox") !== null)
                    const expected = theme === "dark" ? Universal.Dark : Universal.Light
                    const shown = button("dialogCheckBox").Universal.theme
                    mouseClick(button("confirmDialogCancel"))
                    waitForResult()
                    compare(shown, expected, theme)
                }
            } finally {
                ThemeManager.themeMode = mode
            }
        }
    }

    Component {
        id: contentComponent
        Text { text: "content" }
    }

    Component {
        id: checkBoxContent
        CheckBox { objectName: "dialogCheckBox"; text: "Also delete" }
    }

    Component {
        id: boxComponent
        ConfirmDialogBox {}
    }
}
