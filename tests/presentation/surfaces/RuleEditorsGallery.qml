import QtQuick
import Quillmarsh

// The editing overlays of the rule wizard's condition and action steps at one page: a
// condition's type and operator lists, extension picker (with a group of the user's own),
// value panels and template picker; an action's type list and each action editor.
GalleryRoot {
    id: root

    required property string page

    RuleWizardDrawer {
        id: drawer
        anchors.fill: parent
        // The template pickers list the signed-in user's templates.
        userViewModel: Root.userViewModel

        Component.onCompleted: {
            const wizard = drawer.wizard
            wizard.openNewRule()
            wizard.scopeStep.handleCustomAdd("/home/user/Downloads")
            wizard.conditionStep.addNewItem([], {type: "name", label: "condTypeName", op: "contains",
                                                 value: "invoice", isGroup: false, exclude: false})
            wizard.actionStep.commitNewEntry({type: "compress", label: L10n.t("actTypeCompress"), params: {}})
            wizard.ruleName = "Gallery"
            if (root.page.startsWith("condition"))
                root.showCondition(wizard.conditionStep)
            else
                root.showAction(wizard.actionStep)
        }
    }

    function showCondition(step) {
        drawer.wizard.goNext()
        step.openNewCondition()
        step.setInputMode(root.page === "condition-template" ? "template" : "manual")
        const kinds = {
            "condition-ext": ["ext", "contains", ".pdf,.docx"],
            "condition-size": ["size", "greaterThan", "10MB"],
            "condition-time": ["mtime", "before", "30"],
            "condition-keyword": ["contentKeyword", "contains", "invoice,contract"],
            "condition-attributes": ["fileAttributes", "", "{\"readOnly\":\"true\",\"hidden\":\"ignore\"}"],
            "condition-regex": ["name", "matches", "^IMG_\\d+"],
            "condition-exclude": ["pathExclude", "", "/home/user/Downloads/keep"]
        }
        if (root.page === "condition-operators") {
            step.pickType("name")
            return
        }
        const kind = kinds[root.page]
        if (!kind)
            return
        step.pickType(kind[0])
        if (kind[1].length > 0)
            step.pickOperator(kind[1])
        step.setNodeValue(kind[2])
        step.goBack()
        step.confirm()
        if (kind[0] === "ext") {
            step.ownerUserId = "gallery"
            if (step.customGroups.length === 0) {
                step.openGroupInput(-1)
                step.newGroupNameText = "Design"
                step.createNewGroup()
                step.openGroupInput(step.customGroups[0].id)
                step.groupExtensionsText = "psd, ai, sketch"
                step.appendExtensionsToGroup(step.customGroups[0].id)
            }
        }
    }

    function showAction(step) {
        drawer.wizard.goNext()
        drawer.wizard.goNext()
        step.openNewEntry()
        step.setInputMode(root.page === "action-template" ? "template" : "manual")
        const types = {
            "action-move": "moveFile", "action-rename": "renameFile", "action-folder": "createDir",
            "action-unzip": "unzip", "action-unzip-advanced": "unzip", "action-compress": "compress",
            "action-delete": "deleteFile", "action-attributes": "modifyFileAttributes"
        }
        const type = types[root.page]
        if (!type)
            return
        step.pickActionType(type)
        if (type === "moveFile") {
            step.editPersistentText("moveTarget", "/home/user/Documents/Archive")
            step.setSubPathEnabled(true)
        } else if (type === "createDir") {
            step.editPersistentText("basePath", "/home/user/Projects")
            step.applyPreset("folderName", "{Year}/{Month}")
        } else if (type === "unzip") {
            step.updateEditParam("targetMode", "custom")
            step.editPersistentText("unzipTarget", "/home/user/Extracted")
            if (root.page === "action-unzip-advanced")
                step.confirm()
        } else if (type === "modifyFileAttributes") {
            step.applyAttributesReport("{\"readOnly\":\"remove\",\"hidden\":\"add\"}")
        } else if (type === "renameFile") {
            step.setRegexEnabled(true)
        }
    }
}
