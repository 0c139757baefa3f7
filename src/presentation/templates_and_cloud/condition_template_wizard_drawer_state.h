#pragma once

#include "presentation/templates_and_cloud/template_wizard_drawer_state.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quillmarsh {

class RuleConditionStepState;

// The condition template wizard: a name, a description and the rule wizard's condition step,
// whose root logic and tree make the template's match mode and condition JSON.
class ConditionTemplateWizardDrawerState : public TemplateWizardDrawerState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *conditionStep READ conditionStepObject CONSTANT)
    Q_PROPERTY(int conditionCount READ conditionCount NOTIFY changed)
public:
    explicit ConditionTemplateWizardDrawerState(QObject *parent = nullptr);

    RuleConditionStepState *conditionStep() const { return step_; }
    const QString &logic() const { return logic_; }
    const QVariantList &tree() const { return tree_; }
    // The leaves of the tree; groups themselves are not counted.
    int conditionCount() const;
    // What a leaf of the tree lacks ("type", "op", "value" in turn), numbered "2.1" for the first
    // leaf of a group in second place.
    QStringList conditionWarnings(const QVariantList &nodes, const QString &prefix) const;

protected:
    RuleKind kind() const override { return RuleKind::conditionTemplate; }
    void load(const std::optional<Rule> &templateRecord) override;
    bool hasContent() const override { return !tree_.isEmpty(); }
    QString contentRequiredKey() const override { return QStringLiteral("tplCondRequired"); }
    void writeContent(Rule &record) const override;
    QStringList contentWarnings(const Rule &record) const override;
    void handOwnerToEditor(const QString &userId) override;

private:
    QObject *conditionStepObject() const;

    RuleConditionStepState *step_;
    QString logic_ = QStringLiteral("AND");
    QVariantList tree_;
};

} // namespace quillmarsh
