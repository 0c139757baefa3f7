/*
 * Fills the template drawer's content part with a list of action entries edited in the rule
 * wizard's action step. load turns a template's actions into entry maps, the step reports edits
 * back, and writeContent builds the actions again from the entries. The drawer's entries_ is the
 * list that gets saved, and the step is handed a copy after each change. contentWarnings then
 * looks at the built record, not at the entries.
 */
#include "presentation/templates_and_cloud/action_template_wizard_drawer_state.h"

#include "presentation/action_editor/action_item_mapper.h"
#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/rule_wizard/rule_wizard_content.h"

namespace quillmarsh {

namespace {

// A missing text and one of only spaces are treated alike.
bool isBlank(const std::optional<QString> &text) {
    return text.value_or(QString()).trimmed().isEmpty();
}

} // namespace

ActionTemplateWizardDrawerState::ActionTemplateWizardDrawerState(QObject *parent)
    : TemplateWizardDrawerState(0.7, parent), step_(new RuleActionStepState(this)) {
    // The step reports a new list and gets it back through setEntries, which keeps both sides
    // equal before changed is emitted.
    connect(step_, &RuleActionStepState::entriesReported, this, [this](const QVariantList &entries) {
        entries_ = entries;
        step_->setEntries(entries_);
        Q_EMIT changed();
    });
    connect(step_, &RuleActionStepState::overlayReported, this, [this](bool open) { setOverlayOpen(open); });
}

QObject *ActionTemplateWizardDrawerState::actionStepObject() const {
    return step_;
}

void ActionTemplateWizardDrawerState::load(const std::optional<Rule> &templateRecord) {
    entries_.clear();
    if (templateRecord) {
        // Only the actions are copied into the temporary rule, so fromRule has nothing else of the
        // template to convert.
        Rule actionsOnly;
        actionsOnly.actions = templateRecord->actions;
        for (const QVariant &value : rule_wizard_content::fromRule(actionsOnly).actionEntries) {
            QVariantMap entry = value.toMap();
            // The label is set here from the entry's type, replacing whatever the conversion gave.
            entry[QStringLiteral("label")] = step_->labelFromType(entry.value(QStringLiteral("type")).toString());
            entries_.append(entry);
        }
    }
    step_->discardOverlay();
    step_->setEntries(entries_);
}

void ActionTemplateWizardDrawerState::writeContent(Rule &record) const {
    // Without this, actions already in the record would stay in front of the new ones.
    record.actions.clear();
    for (const QVariant &entry : entries_) {
        record.actions.append(ActionItemMapper::buildActionItemFromUi(entry.toMap()));
    }
}

QStringList ActionTemplateWizardDrawerState::contentWarnings(const Rule &record) const {
    if (record.actions.isEmpty()) {
        return {t(QStringLiteral("tplActionMinOne"))};
    }
    QStringList warnings;
    for (int i = 0; i < record.actions.size(); ++i) {
        const ActionItem &action = record.actions.at(i);
        // Numbered from 1 for the reader: a move without a destination at position 0 is reported
        // as action 1. Each action gives at most one warning.
        const QString index = QString::number(i + 1);
        const bool moves = action.type == ActionType::moveFile;
        if ((moves || action.type == ActionType::copyFile) && isBlank(action.destination)) {
            const QString name = t(moves ? QStringLiteral("tplActionMove") : QStringLiteral("tplActionCopy"));
            warnings.append(t(QStringLiteral("tplActionNeedDest"), {{QStringLiteral("index"), index}, {QStringLiteral("name"), name}}));
        } else if (action.type == ActionType::renameFile && isBlank(action.renameTemplate)) {
            warnings.append(t(QStringLiteral("tplActionNeedRename"), {{QStringLiteral("index"), index}}));
        }
    }
    return warnings;
}

void ActionTemplateWizardDrawerState::handOwnerToEditor(const QString &userId) {
    step_->setPickerUserId(userId);
}

} // namespace quillmarsh
