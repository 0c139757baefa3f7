import QtQuick
import QtQuick.Controls
import QtTest
import Quillmarsh
import Quillmarsh.Samples

// The protection wizard, the group editor with its extension picker and the cloud drawer, each
// over the real states; the protection and file type tabs open their editors from the add menu.
Item {
    id: root

    width: 1296
    height: 729

    Component { id: wizardComponent; WatchdogWizardDrawer { anchors.fill: parent } }
    Component { id: editorComponent; FileTypeGroupDrawer { anchors.fill: parent } }
    Component { id: cloudComponent; CloudDrawer { anchors.fill: parent; pageState: WorkspaceSamples } }
    Component { id: pageComponent; RuleEngineShellPage { anchors.fill: parent } }

    // A drag of a file address, as the file manager gives it.
    Rectangle {
        id: dragSource
        width: 8
        height: 8
        Drag.keys: ["text/uri-list"]
        Drag.mimeData: ({"text/uri-list": "file:///tmp/sample.pdf"})
    }

    TestCase {
        name: "WorkspaceLibraryEditors"
        when: windowShown

        function cleanup() {
            dragSource.Drag.active = false
            ThemeManager.locale = "zh_CN"
        }

        function typeText(field, text) {
            field.forceActiveFocus()
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        function test_protectionSaveIsGatedByATrimmedTargetWithItsTooltip() {
            const drawer = createTemporaryObject(wizardComponent, root)
            const save = findChild(drawer, "wdSave")
            verify(!save.allowed)
            compare(save.tip, "请填写监控目标")
            mouseMove(save, save.width / 2, save.height / 2)
            tryCompare(save.ToolTip, "visible", true)
            typeText(findChild(drawer, "wdTargetField"), "   ")
            verify(!save.allowed, "blanks only")
            typeText(findChild(drawer, "wdTargetField"), "/srv/a")
            verify(save.allowed)
            compare(save.tip, "")
            let result = null
            drawer.saved.connect(map => result = map)
            mouseClick(save)
            compare(result.target, "   /srv/a", "saved with its blanks")
            compare(result.type, "Dir")
        }

        function test_switchingTheDimensionEmptiesTargetAndChips() {
            const drawer = createTemporaryObject(wizardComponent, root)
            mouseClick(findChild(drawer, "wdFileRadio"))
            verify(!drawer.wizard.isDir)
            const input = findChild(drawer, "wdExtInput")
            input.forceActiveFocus()
            drawer.wizard.extInput = "EXE，.bat, cmd"
            keyClick(Qt.Key_Return)
            compare(drawer.wizard.extensions, [".exe", ".bat", ".cmd"])
            compare(drawer.wizard.target, ".exe, .bat, .cmd")
            mouseClick(findChild(drawer, "wdDirRadio"))
            compare(drawer.wizard.target, "")
            compare(drawer.wizard.extensions.length, 0)
            mouseClick(findChild(drawer, "wdFileRadio"))
            compare(drawer.wizard.extensions.length, 0)
        }

        function test_aLoadedFileFeatureTargetShowsItsChipsUnderTheEditTitle() {
            const drawer = createTemporaryObject(wizardComponent, root,
                                                 {values: {target: ".exe, .bat", type: "File", nature: "Whitelist",
                                                           desc: "", isEnabled: true}})
            compare(drawer.wizard.extensions, [".exe", ".bat"])
            verify(drawer.wizard.hasRule)
            mouseClick(findChild(drawer, "wdRemoveExt"))
            compare(drawer.wizard.extensions.length, 1)
            compare(drawer.wizard.target, drawer.wizard.extensions[0])
        }

        function test_groupSaveNeedsANameThenAnExtension() {
            ThemeManager.locale = "en_US"
            const drawer = createTemporaryObject(editorComponent, root)
            const save = findChild(drawer, "groupSave")
            verify(!save.allowed)
            compare(save.tip, "Enter a group name")
            typeText(findChild(drawer, "groupNameField"), "Images")
            compare(save.tip, "Add at least one extension")
            const add = findChild(drawer, "groupAddExt")
            verify(!add.allowed)
            compare(add.tip, "Enter extensions first")
            typeText(findChild(drawer, "groupExtInput"), "JPG png")
            compare(add.tip, "Add 2 extensions")
            mouseClick(add)
            compare(drawer.editor.extensions, [".jpg", ".png"])
            verify(save.allowed)
            compare(save.tip, "")
        }

        function test_theWholeBodyIsTheDropTarget() {
            const drawer = createTemporaryObject(editorComponent, root)
            const name = findChild(drawer, "groupNameField")
            const zone = findChild(drawer, "groupDropZone")
            // Over the name field: inside the body, far from the drop zone box.
            const point = name.mapToItem(root, name.width / 2, name.height / 2)
            verify(!zone.contains(zone.mapFromItem(root, point.x, point.y)))
            dragSource.x = point.x
            dragSource.y = point.y
            dragSource.Drag.active = true
            tryCompare(drawer.editor, "isDragOver", true)
            dragSource.x = 4
            dragSource.y = 4
            tryCompare(drawer.editor, "isDragOver", false)
        }

        function test_theResizeHandleWidensLeftwardsWithinThePage() {
            const drawer = createTemporaryObject(editorComponent, root)
            const panel = findChild(drawer, "groupEditorPanel")
            tryCompare(panel, "width", Math.max(root.width * 0.6, 520))
            const handle = findChild(drawer, "groupEditorResizeHandle")
            mousePress(handle, 3, 100)
            mouseMove(handle, -97, 100, -1, Qt.LeftButton)
            mouseRelease(handle, 3, 100)
            tryCompare(panel, "width", Math.max(root.width * 0.6, 520) + 100)
        }

        function test_aDroppedFolderIsPickedByCountInTickOrderOrCancelled() {
            ThemeManager.locale = "en_US"
            const drawer = createTemporaryObject(editorComponent, root)
            const folder = Qt.resolvedUrl("file://" + WorkspaceSamples.sampleFolder())
            drawer.editor.handleDroppedUrls([folder])
            tryVerify(() => drawer.editor.isPickerOpen)
            compare(drawer.editor.pickerRows.map(row => row.extension), [".jpg", ".png", ".pdf", ".docx", ".mp3"])
            compare(drawer.editor.pickerRows.map(row => row.count), [6, 4, 3, 2, 1])
            const all = findChild(drawer, "groupPickerAll")
            compare(all.text, "Deselect All")
            drawer.editor.setPickerTicked(".jpg", false)
            compare(all.text, "Select All")
            drawer.editor.setPickerTicked(".jpg", true)
            mouseClick(findChild(drawer, "groupPickerAdd"))
            tryVerify(() => !drawer.editor.isPickerOpen)
            compare(drawer.editor.extensions, [".png", ".pdf", ".docx", ".mp3", ".jpg"], "ticked again goes last")

            drawer.editor.removeExt(".mp3")
            drawer.editor.handleDroppedUrls([folder])
            tryVerify(() => drawer.editor.isPickerOpen)
            mouseClick(findChild(drawer, "groupPickerCancel"))
            tryVerify(() => !drawer.editor.isPickerOpen)
            compare(drawer.editor.extensions, [".png", ".pdf", ".docx", ".jpg"], "a cancel adds nothing")
        }

        function luminance(color) {
            const linear = value => value <= 0.03928 ? value / 12.92 : Math.pow((value + 0.055) / 1.055, 2.4)
            return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b)
        }

        function contrast(a, b) {
            const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x)
            return (high + 0.05) / (low + 0.05)
        }

        function test_thePickersButtonsReadInDarkMode() {
            const mode = ThemeManager.themeMode
            ThemeManager.themeMode = "dark"
            const drawer = createTemporaryObject(editorComponent, root)
            drawer.editor.handleDroppedUrls([Qt.resolvedUrl("file://" + WorkspaceSamples.sampleFolder())])
            tryVerify(() => drawer.editor.isPickerOpen)
            // Both lie on the picker's own ground.
            for (const name of ["groupPickerAll", "groupPickerCancel"]) {
                const label = findChild(drawer, name).contentItem
                verify(contrast(label.color, Theme.base) >= 4.5, name + " " + label.color + " on " + Theme.base)
            }
            ThemeManager.themeMode = mode
        }

        function test_selectModeShowsOnlySelectButtons() {
            const drawer = createTemporaryObject(cloudComponent, root,
                                                 {dataType: "watchdog_user_rule", selectMode: true})
            tryCompare(drawer.drawerState, "isLoading", false)
            verify(!findChild(drawer, "cloudSelectAll").visible)
            const row = findChild(drawer, "cloudRowTick")
            verify(row !== null && !row.visible)
            verify(!findChild(drawer, "cloudDownloadOne").visible)
            verify(!findChild(drawer, "cloudDeleteOne").visible)
            verify(!findChild(drawer, "cloudBatchDownload").visible)
            const select = findChild(drawer, "cloudSelect")
            verify(select.visible)
            mouseClick(select)
            compare(WorkspaceSamples.lastSelected(), "watchdog_user_rule")
        }

        function test_manageModeTicksEveryRowAndMarksTheirStatus() {
            const drawer = createTemporaryObject(cloudComponent, root, {dataType: "common_dir", selectMode: false})
            tryCompare(drawer.drawerState, "isLoading", false)
            const batch = findChild(drawer, "cloudBatchDownload")
            verify(!batch.visible)
            mouseClick(findChild(drawer, "cloudSelectAll"))
            compare(drawer.drawerState.selectedCount, 2)
            tryVerify(() => batch.visible)
            verify(findChild(drawer, "cloudRowStatus").visible)
            mouseClick(findChild(drawer, "cloudSelectAll"))
            compare(drawer.drawerState.selectedCount, 0)
            tryVerify(() => !batch.visible)
        }

        function test_groupRowsShowTheirExtensionsAsChips() {
            const drawer = createTemporaryObject(cloudComponent, root, {dataType: "file_type_group", selectMode: false})
            tryCompare(drawer.drawerState, "isLoading", false)
            verify(findChild(drawer, "cloudRowChips").visible)
            verify(!findChild(drawer, "cloudRowStatus").visible)
        }

        function test_createNewOpensTheProtectionWizardThroughTheListAndTheGroupEditor() {
            const page = createTemporaryObject(pageComponent, root)
            page.pageState.currentTab = 5
            waitForRendering(page)
            mouseClick(findChild(page, "workspaceAddButton"))
            tryVerify(() => page.pageState.isMenuOpen)
            mouseClick(findChild(Overlay.overlay, "menuEntry_directCreate"))
            verify(!page.pageState.isMenuOpen)
            verify(page.pageState.protectionAddRequested)
            tryVerify(() => findChild(page, "wdSave") !== null)
            verify(!page.pageState.protectionAddRequested, "the list cleared the request")
            mouseClick(findChild(page, "watchdogWizardClose"))
            tryVerify(() => findChild(page, "wdSave") === null)

            page.pageState.currentTab = 4
            page.pageState.chooseEntry("directCreate")
            tryVerify(() => findChild(page, "groupSave") !== null)
        }
    }
}
