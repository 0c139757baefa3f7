import QtQuick
import Quillmarsh

// The condition or action template wizard over a page, filled with a template being made.
GalleryRoot {
    id: root

    // "condition" or "action".
    required property string kind

    Text {
        padding: 24
        text: L10n.t("ruleEngine")
        font.pixelSize: Theme.titleSize
        color: Theme.textPrimary
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.kind === "condition" ? conditionWizard : actionWizard
    }

    Component {
        id: conditionWizard

        ConditionTemplateWizardDrawer {
            objectName: "galleryConditionTemplateWizard"
            Component.onCompleted: {
                wizard.openListed(null, "")
                wizard.nameText = "PDF"
                wizard.descriptionText = "Large documents"
                wizard.conditionStep.addNewItem([], {type: "ext", label: "condTypeExt", op: "contains",
                                                     value: "pdf,docx", isGroup: false, exclude: false})
                wizard.conditionStep.addSubGroup()
                wizard.conditionStep.addNewItem([1], {type: "size", label: "condTypeSize", op: "greaterThan",
                                                      value: "1024", isGroup: false, exclude: false})
            }
        }
    }

    Component {
        id: actionWizard

        ActionTemplateWizardDrawer {
            objectName: "galleryActionTemplateWizard"
            Component.onCompleted: {
                wizard.openListed(null, "")
                wizard.nameText = "Organize"
                wizard.actionStep.commitNewEntry({type: "renameFile", label: L10n.t("actTypeRename"),
                                                  params: {template: "{Year}-{FileName}", "case": "none"}})
                wizard.actionStep.commitNewEntry({type: "moveFile", label: L10n.t("actTypeMove"),
                                                  params: {target: "/home/user/Documents/Archive"}})
            }
        }
    }
}
