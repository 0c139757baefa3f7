/*
 * Connects the condition editing step with the template wizard around it. load() turns a record
 * into root logic and a tree for the step, the step reports each edit back, and writeContent()
 * turns both into record fields again. logic_ and tree_ are the wizard's own state, from which
 * counts, warnings and the saved content are made.
 */
#include "presentation/templates_and_cloud/condition_template_wizard_drawer_state.h"

#include "presentation/condition_editor/condition_tree_editing.h"
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/editor_parts/variant_json.h"

namespace quillmarsh {

namespace {

struct LeafPart {
    const char *key;
    const char *warningKey;
};

// The order of the entries is the order of a leaf's warnings.
const LeafPart kLeafParts[] = {
    {"type", "tplCondTypeEmpty"},
    {"op", "tplCondOpEmpty"},
    {"value", "tplCondValEmpty"},
};

// A value without text and one of nothing but whitespace both count as blank.
bool isBlank(const QVariantMap &node, const char *key) {
    return variantText(node.value(QLatin1String(key))).value_or(QString()).trimmed().isEmpty();
}

} // namespace

ConditionTemplateWizardDrawerState::ConditionTemplateWizardDrawerState(QObject *parent)
    : TemplateWizardDrawerState(0.6, parent), step_(new RuleConditionStepState(this)) {
    // The step's edits take effect by this round trip: the report is stored first, then handed
    // back as the step's inputs, and changed() goes out last, when both sides agree.
    connect(step_, &RuleConditionStepState::treeReported, this, [this](const QString &logic, const QVariantList &tree) {
        logic_ = logic;
        tree_ = tree;
        step_->setInputs(logic_, tree_);
        Q_EMIT changed();
    });
    connect(step_, &RuleConditionStepState::overlayReported, this, [this](bool open) { setOverlayOpen(open); });
}

QObject *ConditionTemplateWizardDrawerState::conditionStepObject() const {
    return step_;
}

void ConditionTemplateWizardDrawerState::load(const std::optional<Rule> &templateRecord) {
    // The condition reads as (no record or match mode all), so a new template starts with AND.
    logic_ = !templateRecord || templateRecord->matchMode == RuleMatchMode::all ? QStringLiteral("AND")
                                                                                 : QStringLiteral("OR");
    const QString json = templateRecord ? templateRecord->conditionsJson.value_or(QStringLiteral("[]")) : QString();
    // JSON that gives no list leaves an empty tree instead of failing the load.
    tree_ = jsonListOf(json).value_or(QVariantList());
    // An overlay left open belongs to the earlier tree, so it is dropped before the new inputs
    // arrive.
    step_->discardOverlay();
    step_->setInputs(logic_, tree_);
}

int ConditionTemplateWizardDrawerState::conditionCount() const {
    return condition_tree_editing::leafCount(tree_);
}

void ConditionTemplateWizardDrawerState::writeContent(Rule &record) const {
    // Any logic other than the exact text AND is stored as match mode any.
    record.matchMode = logic_ == QStringLiteral("AND") ? RuleMatchMode::all : RuleMatchMode::any;
    record.conditionsJson = compactJson(tree_);
}

QStringList ConditionTemplateWizardDrawerState::contentWarnings(const Rule &) const {
    return tree_.isEmpty() ? QStringList{t(QStringLiteral("tplCondMinOne"))} : conditionWarnings(tree_, QString());
}

QStringList ConditionTemplateWizardDrawerState::conditionWarnings(const QVariantList &nodes,
                                                                  const QString &prefix) const {
    QStringList warnings;
    for (int i = 0; i < nodes.size(); ++i) {
        const QVariantMap node = nodes.at(i).toMap();
        // Places count from 1 and groups add theirs as a prefix: the third leaf of a group in
        // first place, itself inside a group in second place, becomes 2.1.3.
        const QString number = prefix + QString::number(i + 1);
        // A group is not checked for type, op or value itself; only its leaves add warnings, so an
        // empty group adds none.
        if (condition_tree_editing::isGroup(node)) {
            warnings.append(conditionWarnings(condition_tree_editing::groupItems(node), number + u'.'));
            continue;
        }
        // Each missing part gives its own warning: a leaf at place 1 without op and value yields
        // two, both numbered 1.
        for (const LeafPart &part : kLeafParts) {
            if (isBlank(node, part.key)) {
                warnings.append(t(QLatin1String(part.warningKey), {{QStringLiteral("index"), number}}));
            }
        }
    }
    return warnings;
}

void ConditionTemplateWizardDrawerState::handOwnerToEditor(const QString &userId) {
    step_->setOwnerUserId(userId);
}

} // namespace quillmarsh
