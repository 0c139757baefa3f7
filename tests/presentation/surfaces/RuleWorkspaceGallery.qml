import QtQuick
import Quillmarsh

// The rule workspace on one tab, as the main window shows it; optionally with the protection
// wizard open on a file-feature rule.
GalleryRoot {
    id: gallery

    required property int tab
    property bool protectionWizard: false
    // "", "manage" or "select": the cloud drawer of the tab.
    property string cloudDrawer: ""
    property bool groupEditor: false
    // The notice of a template saved incomplete, its findings listed.
    property bool incompleteNotice: false
    // A manual run of a sample rule from its row: "cycle" (its warning), "confirm", "progress"
    // or "result" (confirmed, run on real files).
    property string manualRun: ""
    property bool shownRun: false
    readonly property bool settled: manualRun.length === 0 || shownRun

    function findNamed(item, name) {
        if (item.objectName === name)
            return item
        for (let index = 0; index < item.children.length; ++index) {
            const found = findNamed(item.children[index], name)
            if (found)
                return found
        }
        return null
    }

    function runManually() {
        const list = findNamed(page, "rulesList")
        let view = list
        while (view && view.listState === undefined)
            view = view.parent
        if (manualRun === "progress") {
            page.dialogHost.openDialog(view.listState, -1, {modal: true, title: L10n.t("executing")})
        } else {
            const wanted = manualRun === "cycle" ? "Sort in place" : "整理下载"
            for (let index = 0; index < list.count; ++index) {
                const row = list.itemAtIndex(index)
                if (row && row.name === wanted)
                    view.listState.executeRule(row.uuid)
            }
        }
        nextRunStep.start()
    }

    Timer {
        running: manualRun.length > 0
        interval: 300
        onTriggered: runManually()
    }

    Timer {
        id: nextRunStep
        interval: 400
        property bool confirmed: false
        onTriggered: {
            const confirm = findNamed(gallery.Window.window.contentItem, "confirmDialogConfirm")
            if (manualRun === "result" && !confirmed && confirm) {
                confirm.clicked()
                confirmed = true
                restart()
                return
            }
            shownRun = true
        }
    }

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
        // The rules of the store, as the main window gives them.
        ruleViewModel: Root.ruleViewModel
        userViewModel: Root.userViewModel
        Component.onCompleted: {
            pageState.currentTab = tab
            if (protectionWizard)
                openProtectionWizard("", true, {target: ".exe, .bat", nature: "Blacklist", type: "File",
                                                desc: "", isEnabled: true})
            if (groupEditor)
                openGroupEditor(-1)
            if (cloudDrawer.length > 0)
                openCloudDrawer(tab, cloudDrawer === "select")
            if (incompleteNotice)
                dialogHost.showNotice("warning", L10n.t("templateIncomplete"), L10n.t("templateIncompleteItems"), {},
                                      [L10n.t("tplNameEmpty"), L10n.t("tplCondValEmpty", {index: "2.1"})])
        }
    }
}
