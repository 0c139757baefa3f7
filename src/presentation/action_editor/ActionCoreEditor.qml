import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The editor page of the edited action: move and copy, rename, create folder, unzip (two
// pages), compress, delete, attributes.
ColumnLayout {
    id: root

    required property RuleActionStepState step
    readonly property string type: step.editType
    readonly property var params: step.editParams
    readonly property bool advanced: step.editStep === "advanced"

    spacing: 8

    // Move and copy.
    ColumnLayout {
        visible: root.type === "moveFile" || root.type === "copyFile"
        Layout.fillWidth: true
        spacing: 8
        RuleEditorLabel { text: L10n.t("actTargetDir") }
        ActionFolderBox { Layout.fillWidth: true; step: root.step; box: "moveTarget" }
        RuleEditorLabel { text: L10n.t("actConflictTitle") }
        RuleEditorOptionCards {
            Layout.fillWidth: true
            name: "conflict"
            chosen: root.params.conflict || "rename"
            options: [{value: "rename", labelKey: "actConflictRename", descKey: "actConflictRenameDesc"},
                      {value: "skip", labelKey: "actConflictNotMove", descKey: "actConflictSkipDesc"},
                      {value: "overwrite", labelKey: "actConflictOverwrite", descKey: "actConflictOverwriteDesc", danger: true}]
            onPicked: value => root.step.updateEditParam("conflict", value)
        }
        Switch {
            objectName: "subPathSwitch"
            text: L10n.t("actSubPathToggle")
            Accessible.name: text
            checked: (root.params.subPath || "").length > 0
            onToggled: root.step.setSubPathEnabled(checked)
        }
        Text {
            visible: (root.params.subPath || "").length > 0
            text: L10n.t("actSubPathHint")
            color: Theme.textSecondary
            font.pixelSize: Theme.captionSize
        }
        RuleEditorLabel { visible: (root.params.subPath || "").length > 0; text: L10n.t("actSubPathNaming") }
        DynamicPathEditor {
            visible: (root.params.subPath || "").length > 0
            Layout.fillWidth: true
            step: root.step
            key: "subPath"
            presets: root.step.presetsFor("subPath")
        }
        Switch {
            objectName: "cleanEmptySwitch"
            visible: root.type === "moveFile"
            text: L10n.t("actCleanEmpty")
            Accessible.name: text
            checked: root.params.cleanEmpty === true
            onToggled: root.step.updateEditParam("cleanEmpty", checked)
        }
    }

    // Rename.
    ColumnLayout {
        visible: root.type === "renameFile"
        Layout.fillWidth: true
        spacing: 8
        Switch {
            objectName: "regexSwitch"
            text: L10n.t("actRegexLabel")
            Accessible.name: text
            checked: (root.params.regex || "").length > 0
            onToggled: root.step.setRegexEnabled(checked)
        }
        RowLayout {
            visible: (root.params.regex || "").length > 0
            Layout.fillWidth: true
            TextField {
                objectName: "regexPattern"
                Layout.fillWidth: true
                placeholderText: L10n.t("actRegexPatternHint")
                Accessible.name: placeholderText
                text: root.params.regex || ""
                onTextEdited: root.step.editRegex(text)
            }
            Text { text: "→"; color: Theme.textSecondary }
            TextField {
                objectName: "regexReplace"
                Layout.fillWidth: true
                placeholderText: L10n.t("actRegexReplaceHint")
                Accessible.name: placeholderText
                text: root.params.regexReplace || ""
                onTextEdited: root.step.editRegexReplace(text)
            }
        }
        Text {
            visible: (root.params.regex || "").length > 0
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: L10n.t("actRegexExample")
            color: Theme.textSecondary
            font.pixelSize: Theme.captionSize
        }
        Switch {
            objectName: "templateSwitch"
            text: L10n.t("actNameTemplate")
            Accessible.name: text
            checked: (root.params.template || "").length > 0
            onToggled: root.step.setTemplateEnabled(checked)
        }
        TemplatePresetPills {
            visible: (root.params.template || "").length > 0
            Layout.fillWidth: true
            step: root.step
            key: "template"
            presets: L10n.language, root.step.presetsFor("template")
        }
        DynamicPathEditor {
            visible: (root.params.template || "").length > 0
            Layout.fillWidth: true
            step: root.step
            key: "template"
            renameMode: true
        }
        RuleEditorLabel { text: L10n.t("actCaseLabel") }
        RuleEditorOptionCards {
            Layout.fillWidth: true
            name: "case"
            chosen: root.params["case"] || "none"
            options: [{value: "none", labelKey: "actCaseNone"}, {value: "lower", labelKey: "actCaseLower"},
                      {value: "upper", labelKey: "actCaseUpper"}]
            onPicked: value => root.step.updateEditParam("case", value)
        }
    }

    // Create folder.
    ColumnLayout {
        visible: root.type === "createDir"
        Layout.fillWidth: true
        spacing: 8
        RuleEditorLabel { text: L10n.t("actNewFolderTarget") }
        ActionFolderBox { Layout.fillWidth: true; step: root.step; box: "basePath"; placeholderKey: "actNewFolderParent" }
        RuleEditorLabel { text: L10n.t("actPresetScene") }
        TemplatePresetPills {
            Layout.fillWidth: true
            step: root.step
            key: "folderName"
            presets: root.step.presetsFor("folderName")
        }
        RuleEditorLabel { text: L10n.t("actNewFolderName") }
        DynamicPathEditor {
            Layout.fillWidth: true
            step: root.step
            key: "folderName"
        }
        Text { text: L10n.t("actNewFolderAutoCreate"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
    }

    // Unzip, first page.
    ColumnLayout {
        visible: root.type === "unzip" && !root.advanced
        Layout.fillWidth: true
        spacing: 8
        RuleEditorLabel { text: L10n.t("actUnzipTarget") }
        RuleEditorOptionCards {
            Layout.fillWidth: true
            name: "unzipTarget"
            chosen: root.params.targetMode || "current"
            options: [{value: "current", labelKey: "actUnzipCurrent", descKey: "actUnzipCurrentDesc"},
                      {value: "custom", labelKey: "actUnzipCustom", descKey: "actUnzipCustomDesc"}]
            onPicked: value => root.step.updateEditParam("targetMode", value)
        }
        ActionFolderBox {
            visible: root.params.targetMode === "custom"
            Layout.fillWidth: true
            step: root.step
            box: "unzipTarget"
            placeholderKey: "actUnzipSelectPath"
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }
        RuleEditorLabel { text: L10n.t("actUnzipPost") }
        RuleEditorOptionCards {
            Layout.fillWidth: true
            name: "unzipPost"
            chosen: root.params.postAction || "keep"
            options: [{value: "keep", labelKey: "actUnzipKeep", descKey: "actUnzipKeepDesc"},
                      {value: "delete", labelKey: "actUnzipDelete", descKey: "actUnzipDeleteDesc", danger: true}]
            onPicked: value => root.step.updateEditParam("postAction", value)
        }
        Text { text: "ⓘ " + L10n.t("actUnzipSmartWrap"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
    }

    // Unzip, second page.
    ColumnLayout {
        visible: root.type === "unzip" && root.advanced
        Layout.fillWidth: true
        spacing: 8
        RuleEditorLabel { text: L10n.t("actUnzipPost") }
        ComboBox {
            objectName: "unzipPostCombo"
            Accessible.name: L10n.t("actUnzipPost")
            implicitContentWidthPolicy: ComboBox.WidestText
            model: [L10n.t("actUnzipKeep"), L10n.t("actUnzipDelete")]
            currentIndex: root.params.postAction === "delete" ? 1 : 0
            onActivated: index => root.step.updateEditParam("postAction", index === 1 ? "delete" : "keep")
        }
        Text { text: "ⓘ " + L10n.t("actUnzipSmartWrap"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
    }

    // Compress.
    ColumnLayout {
        visible: root.type === "compress"
        Layout.fillWidth: true
        spacing: 8
        RuleEditorLabel { text: L10n.t("actCompressFormat") }
        Rectangle {
            implicitWidth: zipText.implicitWidth + 24
            implicitHeight: 32
            radius: 6
            color: Theme.subtleFill
            border.color: Theme.cardBorder
            Text { id: zipText; anchors.centerIn: parent; text: L10n.t("actCompressZip"); color: Theme.textPrimary; font.pixelSize: Theme.bodySize }
        }
        Text { text: L10n.t("actCompressZipOnly"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
        Text { text: "ⓘ " + L10n.t("actCompressDupRename"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
        CheckBox {
            objectName: "compressCleanup"
            text: L10n.t("actCompressDeleteOrig")
            Accessible.name: text
            checked: root.params.cleanup === true
            onToggled: root.step.updateEditParam("cleanup", checked)
        }
    }

    // Delete.
    ColumnLayout {
        visible: root.type === "deleteFile"
        Layout.fillWidth: true
        spacing: 8
        RuleEditorLabel { text: L10n.t("actDeleteMethod") }
        RuleEditorOptionCards {
            Layout.fillWidth: true
            name: "deleteMode"
            chosen: root.params.mode || "recycle"
            options: [{value: "recycle", labelKey: "actDeleteRecycle", descKey: "actDeleteRecycleDesc"},
                      {value: "permanent", labelKey: "actDeletePermanent", descKey: "actDeletePermanentDesc", danger: true}]
            onPicked: value => root.step.updateEditParam("mode", value)
        }
    }

    // Attributes.
    FileAttributesActionPanel {
        visible: root.type === "modifyFileAttributes"
        Layout.fillWidth: true
        value: root.step.editParams, root.step.attributesPanelValue()
        onReported: value => root.step.applyAttributesReport(value)
    }
}
