import QtQuick
import Quillmarsh

// The rule wizard drawer over a page, filled with a rule and shown at one step: the scope step
// (in the calendar mode when asked), the conditions (with a row's operator being edited when
// asked), the actions (with a blocked card when asked), the settings, or the settings under a
// test run's result.
GalleryRoot {
    id: root

    required property int step
    property bool calendar: false
    property bool blocked: false
    property bool result: false
    // The condition step with a row's operator open in the editing overlay.
    property bool editing: false

    Text {
        padding: 24
        text: L10n.t("ruleEngine")
        font.pixelSize: Theme.titleSize
        color: Theme.textPrimary
    }

    RuleWizardDrawer {
        id: drawer
        anchors.fill: parent

        Component.onCompleted: {
            const wizard = drawer.wizard
            wizard.openNewRule()
            wizard.scopeStep.handleCustomAdd("/home/user/Downloads")
            wizard.scopeStep.handleCustomAdd("/home/user/Desktop/Inbox")
            wizard.scopeStep.setIncludeSubfolders(1, false)
            if (root.calendar) {
                wizard.scopeStep.chooseMode("calendar")
                wizard.scopeStep.choosePeriod("weekly")
            }
            wizard.conditionStep.addNewItem([], {type: "ext", label: "condTypeExt", op: "contains",
                                                 value: "pdf,docx,xlsx,pptx,txt", isGroup: false, exclude: false})
            wizard.conditionStep.addSubGroup()
            wizard.conditionStep.addNewItem([1], {type: "size", label: "condTypeSize", op: "greaterThan",
                                                  value: "1024", isGroup: false, exclude: false})
            wizard.conditionStep.addNewItem([1], {type: "mtime", label: "condTypeMtime", op: "before",
                                                  value: "30", isGroup: false, exclude: false})
            wizard.actionStep.commitNewEntry({type: "renameFile", label: L10n.t("actTypeRename"),
                                              params: {template: "{Year}-{FileName}", "case": "none"}})
            wizard.actionStep.commitNewEntry({type: "moveFile", label: L10n.t("actTypeMove"),
                                              params: {target: "/home/user/Documents/Archive", subPath: "{Year}"}})
            if (root.blocked)
                wizard.actionStep.appendTemplateEntries([{type: "compress", label: L10n.t("actTypeCompress"), params: {}}])
            wizard.ruleName = "Downloads documents"
            for (let i = 0; i < root.step; ++i)
                wizard.goNext()
            if (root.editing)
                wizard.conditionStep.editCondition([1], 0, "op")
        }
    }

    RulePreviewResultDialog {
        objectName: "galleryPreviewResult"
        parent: root
        anchors.centerIn: parent
        visible: root.result
        matches: {
            const paths = []
            for (let i = 1; i <= 20; ++i)
                paths.push("/home/user/Downloads/report-" + i + ".pdf")
            return paths
        }
    }
}
