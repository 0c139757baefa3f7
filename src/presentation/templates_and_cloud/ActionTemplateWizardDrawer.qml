import QtQuick
import Quillmarsh

// The action template wizard: the rule wizard's action step under a name and a description. A
// save hands the record to the page (saveRequested of the state); the page stores it and
// removes the drawer.
TemplateWizardFrame {
    id: drawer

    wizard: ActionTemplateWizardDrawerState {}
    titleKey: wizard.isEdit ? "tplActionEditTitle" : "tplActionNewTitle"
    nameHintKey: "tplNameHintAction"
    editor: RuleActionStep { step: drawer.wizard.actionStep }
}
