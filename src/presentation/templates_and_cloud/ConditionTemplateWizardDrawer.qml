import QtQuick
import QtQuick.Layouts
import Quillmarsh

// The condition template wizard: the rule wizard's condition step under a name and a
// description. A save hands the record to the page (saveRequested of the state); the page
// stores it and removes the drawer.
TemplateWizardFrame {
    id: drawer

    wizard: ConditionTemplateWizardDrawerState {}
    titleKey: wizard.isEdit ? "tplCondEditTitle" : "tplCondNewTitle"
    nameHintKey: "tplNameHintCond"
    footerText: L10n.t("tplCondCount", {n: wizard.conditionCount})
    editor: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 12
            spacing: 6

            Icon { glyph: "filter"; size: 16; color: Theme.accentText }
            Text {
                text: L10n.t("tplCondConfig")
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("tplCondToggleHint")
                elide: Text.ElideRight
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }
        RuleConditionStep {
            Layout.fillWidth: true
            Layout.fillHeight: true
            step: drawer.wizard.conditionStep
        }
    }
}
