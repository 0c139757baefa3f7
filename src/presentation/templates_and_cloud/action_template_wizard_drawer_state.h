/*
 * Declares the drawer for action templates, which supplies the content part of
 * TemplateWizardDrawerState through its overrides. The base class deals with the drawer through
 * these hooks, while the action step does the editing and reports its entries back.
 */
#pragma once

#include "presentation/templates_and_cloud/template_wizard_drawer_state.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quillmarsh {

class RuleActionStepState;

// The action template wizard: a name, a description and the rule wizard's action step, whose
// entries make the template's actions.
class ActionTemplateWizardDrawerState : public TemplateWizardDrawerState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *actionStep READ actionStepObject CONSTANT)
public:
    explicit ActionTemplateWizardDrawerState(QObject *parent = nullptr);

    RuleActionStepState *actionStep() const { return step_; }
    const QVariantList &entries() const { return entries_; }

protected:
    RuleKind kind() const override { return RuleKind::actionTemplate; }
    void load(const std::optional<Rule> &templateRecord) override;
    bool hasContent() const override { return !entries_.isEmpty(); }
    QString contentRequiredKey() const override { return QStringLiteral("tplActionRequired"); }
    void writeContent(Rule &record) const override;
    QStringList contentWarnings(const Rule &record) const override;
    void handOwnerToEditor(const QString &userId) override;

private:
    QObject *actionStepObject() const;

    // Created in the constructor with this drawer as its QObject parent, which deletes it.
    RuleActionStepState *step_;
    // The entries to be saved, one map per action in order; hasContent is true once there is one.
    QVariantList entries_;
};

} // namespace quillmarsh
