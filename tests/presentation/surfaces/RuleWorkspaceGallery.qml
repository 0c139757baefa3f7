import QtQuick
import Quillmarsh

// The rule workspace on one tab, as the main window shows it; optionally with the protection
// wizard open on a file-feature rule.
GalleryRoot {
    required property int tab
    property bool protectionWizard: false
    // "", "manage" or "select": the cloud drawer of the tab.
    property string cloudDrawer: ""
    property bool groupEditor: false
    // The notice of a template saved incomplete, its findings listed.
    property bool incompleteNotice: false

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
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
