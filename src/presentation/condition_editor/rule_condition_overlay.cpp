// The editing overlay of the condition step: one node made or changed at a time, type, then
// operator, then value, committed into the tree only on confirm; or a template's nodes.
#include "presentation/condition_editor/rule_condition_step_state.h"

#include "presentation/condition_editor/condition_add_target.h"
#include "presentation/condition_editor/condition_tree_editing.h"
#include "presentation/condition_editor/condition_value_inputs.h"
#include "presentation/editor_parts/template_picker_tab_state.h"
#include "presentation/editor_parts/template_tab_preference.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>

#include <variant>

namespace quillmarsh {

namespace {

// These three words are both keys of a node map and names of the overlay's steps, so editStep_ is
// compared with them too.
const QString kType = QStringLiteral("type");
const QString kOp = QStringLiteral("op");
const QString kValue = QStringLiteral("value");
const QString kManual = QStringLiteral("manual");
// The add list of an overlay whose list was removed meanwhile: no group is there.
const QList<int> kRemovedAddTarget{-1};

// The empty type keeps canCommit false on the type step until one is picked. The operator here is
// only a placeholder, which pickType replaces with the default of the chosen type.
QVariantMap newNode() {
    return {{kType, QString()},  {QStringLiteral("label"), QString()}, {kOp, QStringLiteral("equals")},
            {kValue, QString()}, {QStringLiteral("isGroup"), false},   {QStringLiteral("exclude"), false}};
}

bool skipsOperator(const QString &type) {
    return !RuleConditionStepState::hasOperatorStep(type);
}

// The nodes of a condition template, or the reason they cannot be read.
std::variant<QVariantList, QString> templateNodes(const Rule &record) {
    if (!record.conditionsJson) {
        return QStringLiteral("the template holds no conditions");
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(record.conditionsJson->toUtf8(), &error);
    // The parser's error is tested before the shape of the document, so broken JSON is reported
    // with the parser's own message and not as "not a list".
    if (error.error != QJsonParseError::NoError) {
        return error.errorString();
    }
    if (!document.isArray()) {
        return QStringLiteral("the conditions are not a list");
    }
    QVariantList nodes;
    // One entry that is not an object rejects the whole template, so its nodes are never added in
    // part. An empty array is accepted and gives no nodes.
    for (const QJsonValue &node : document.array()) {
        if (!node.isObject()) {
            return QStringLiteral("a condition is not an object");
        }
        nodes.append(node.toObject().toVariantMap());
    }
    return nodes;
}

} // namespace

void RuleConditionStepState::loadOverlayMode() {
    inputMode_ = TemplateTabPreference::getConditionMode();
    Q_EMIT overlayChanged();
}

void RuleConditionStepState::openNewCondition() {
    // No add list differs from an empty one. Without a list, a template also sets the root logic;
    // an empty list means the root's own add link, which keeps the logic as it is.
    openOverlay(QStringLiteral("type"), std::nullopt);
}

void RuleConditionStepState::addCondition(const QVariantList &path) {
    openOverlay(QStringLiteral("type"), condition_tree_editing::positionsOf(path));
}

// All fields are set before setOverlayOpen, so a listener to overlayReported already sees the new
// node. The last signal is still needed: setOverlayOpen stays silent when the overlay was open
// before.
void RuleConditionStepState::openOverlay(const QString &step, std::optional<QList<int>> addTarget) {
    inputMode_ = TemplateTabPreference::getConditionMode();
    editStep_ = step;
    isNewNode_ = true;
    addTarget_ = std::move(addTarget);
    editGroupPath_.clear();
    editNode_ = newNode();
    // No row has position -1, so isPartHighlighted lights none while a new node is made.
    editIndex_ = -1;
    resetValueInputs();
    setOverlayOpen(true);
    Q_EMIT overlayChanged();
}

void RuleConditionStepState::editCondition(const QVariantList &path, int index, const QString &part) {
    const QList<int> groupPath = condition_tree_editing::positionsOf(path);
    const QVariantList items = condition_tree_editing::listAt(nodes_, groupPath);
    // A position outside the list is refused before any field changes, so an overlay that is
    // already open keeps its state.
    if (index < 0 || index >= items.size()) {
        return;
    }
    editStep_ = part;
    isNewNode_ = false;
    addTarget_.reset();
    editNode_ = items.at(index).toMap();
    editIndex_ = index;
    editGroupPath_ = groupPath;
    // Set directly and not through setInputMode, which would also store it as the remembered mode.
    inputMode_ = kManual;
    // The inputs must be cleared before goToStep, which fills them from the node's value. For the
    // other parts they stay empty until the value step is reached.
    resetValueInputs();
    if (part == kValue) {
        goToStep(kValue);
    }
    setOverlayOpen(true);
    Q_EMIT overlayChanged();
}

// Must run before the removal is reported, since listPath, index and the add list are all
// positions in the tree as it still stands. For example, an add list at {2} has to become {1} when
// the root's node 0 goes. An overlay that edits an existing node is left alone.
void RuleConditionStepState::followAddTarget(const QList<int> &listPath, int index) {
    if (overlayOpen_ && isNewNode_ && addTarget_) {
        addTarget_ = condition_add_target::afterRemoval(nodes_, listPath, index, *addTarget_).value_or(kRemovedAddTarget);
    }
}

// Reads addTarget_ without testing it, so callers must first make sure that there is one.
bool RuleConditionStepState::addTargetExists() const {
    return condition_add_target::leadsThroughGroups(nodes_, *addTarget_);
}

// Clears the working copy without reporting a tree, so this alone serves as cancel. Callers that
// commit must report first, because the node and its add list are gone afterwards.
void RuleConditionStepState::closeOverlay() {
    editStep_.clear();
    isNewNode_ = false;
    editNode_.clear();
    editIndex_ = -1;
    addTarget_.reset();
    editGroupPath_.clear();
    selectedExtensions_.clear();
    inputMode_ = kManual;
    Q_EMIT overlayChanged();
    setOverlayOpen(false);
}

void RuleConditionStepState::setOverlayOpen(bool open) {
    // Only a real change is reported, so closing an overlay that is already closed sends no
    // overlayReported.
    if (overlayOpen_ != open) {
        overlayOpen_ = open;
        Q_EMIT overlayChanged();
        Q_EMIT overlayReported(open);
    }
}

void RuleConditionStepState::resetValueInputs() {
    selectedExtensions_.clear();
    valueText_.clear();
}

QVariantList RuleConditionStepState::conditionTypes() {
    return condition_value_inputs::conditionTypes();
}

QStringList RuleConditionStepState::operatorsFor(const QString &type) {
    return condition_value_inputs::operatorsFor(type);
}

QString RuleConditionStepState::operatorDescriptionKey(const QString &op) {
    return condition_value_inputs::operatorDescriptionKey(op);
}

QString RuleConditionStepState::typeIcon(const QString &type) {
    return condition_value_inputs::typeIcon(type);
}

QVariantList RuleConditionStepState::presetsForType(const QString &type) {
    return condition_value_inputs::presetsFor(type);
}

QVariantList RuleConditionStepState::builtInExtensionGroups() {
    return condition_value_inputs::builtInExtensionGroups();
}

// A pick starts the node's value afresh, even when the same type is picked again. The old value
// and operator may not suit the new type. The value is emptied before goToStep, which would
// otherwise load the old one into the inputs.
void RuleConditionStepState::pickType(const QString &type) {
    editNode_[kType] = type;
    editNode_[QStringLiteral("label")] = condition_value_inputs::typeLabelKey(type);
    editNode_[kValue] = QString();
    editNode_[kOp] = condition_value_inputs::defaultOperatorFor(type);
    resetValueInputs();
    resetGroupInput();
    Q_EMIT groupsChanged();
    goToStep(skipsOperator(type) ? kValue : kOp);
}

// Unlike pickType, this keeps the value, so changing only the operator of an existing row leads to
// a value step filled with what it had.
void RuleConditionStepState::pickOperator(const QString &op) {
    editNode_[kOp] = op;
    goToStep(kValue);
}

// Takes the same route as confirm in reverse, leaving out the operator step for types without one.
// On the type step it does nothing.
void RuleConditionStepState::goBack() {
    const QString type = editNode_.value(kType).toString();
    if (editStep_ == kValue) {
        goToStep(skipsOperator(type) ? QStringLiteral("type") : kOp);
    } else if (editStep_ == kOp) {
        goToStep(QStringLiteral("type"));
    }
}

// Entering the value step refills the inputs from the node: an extension value is split into the
// ticked words, other values go into the text box. A contentKeyword value is not put in the box
// and stays in the node alone.
void RuleConditionStepState::goToStep(const QString &step) {
    editStep_ = step;
    if (step == kValue) {
        const QString type = editNode_.value(kType).toString();
        const QString value = editNode_.value(kValue).toString();
        if (type == QStringLiteral("ext")) {
            selectedExtensions_ = condition_value_inputs::wordsOfValue(value);
        } else {
            valueText_ = type == QStringLiteral("contentKeyword") ? QString() : value;
        }
    }
    Q_EMIT overlayChanged();
}

// The test depends on the current step. When the overlay is closed the step is empty, so no branch
// matches and the result is false.
bool RuleConditionStepState::canCommit() const {
    if (editStep_ == QStringLiteral("type")) {
        return !editNode_.value(kType).toString().isEmpty();
    }
    if (editStep_ == kOp) {
        return !editNode_.value(kOp).toString().isEmpty();
    }
    return editStep_ == kValue && canCommitValue();
}

bool RuleConditionStepState::canCommitValue() const {
    const QString type = editNode_.value(kType).toString();
    const QString value = editNode_.value(kValue).toString();
    // Ticked extensions reach the node only in commitValue, so the selection is tested here and
    // not the node's value.
    if (type == QStringLiteral("ext")) {
        return !selectedExtensions_.isEmpty();
    }
    if (type == QStringLiteral("contentKeyword")) {
        return condition_value_inputs::hasKeyword(value);
    }
    // A value of blanks alone is refused, while fileAttributes may be committed with no value at
    // all.
    return !value.trimmed().isEmpty() || type == QStringLiteral("fileAttributes");
}

QString RuleConditionStepState::stepTitleKey() const {
    if (editStep_ == QStringLiteral("type")) {
        return QStringLiteral("panelSelectCondType");
    }
    if (editStep_ == kOp) {
        return QStringLiteral("panelSelectOp");
    }
    const QString type = editNode_.value(kType).toString();
    if (type == QStringLiteral("ext")) {
        return QStringLiteral("panelSelectFileType");
    }
    return type == QStringLiteral("contentKeyword") ? QStringLiteral("panelSelectKeyword") : QStringLiteral("panelEditValue");
}

// Before a type is picked the empty type counts as one with an operator, so three steps are shown.
// Picking fileAttributes or pathExclude reduces them to two.
QStringList RuleConditionStepState::stepDots() const {
    if (skipsOperator(editNode_.value(kType).toString())) {
        return {QStringLiteral("type"), kValue};
    }
    return {QStringLiteral("type"), kOp, kValue};
}

void RuleConditionStepState::confirm() {
    if (!canCommit()) {
        return;
    }
    if (editStep_ == QStringLiteral("type")) {
        goToStep(skipsOperator(editNode_.value(kType).toString()) ? kValue : kOp);
    } else if (editStep_ == kOp) {
        goToStep(kValue);
    } else {
        commitValue();
    }
}

// Writes the inputs that are kept outside the node into it before the commit. After the test in
// confirm, only fileAttributes can still arrive at the text branch with an empty value.
void RuleConditionStepState::commitValue() {
    const QString type = editNode_.value(kType).toString();
    if (type == QStringLiteral("ext")) {
        editNode_[kValue] = condition_value_inputs::valueOfWords(selectedExtensions_);
    } else if (type != QStringLiteral("contentKeyword") && editNode_.value(kValue).toString().isEmpty()) {
        editNode_[kValue] = valueText_.trimmed();
    }
    commitEdit();
}

// Commits the node as it stands: the ticked extensions and the text box are not copied into it, so
// the value must have been set before, for instance by setNodeValue.
void RuleConditionStepState::commitNow() {
    commitEdit();
}

// A new node goes to the end of its add list or of the root, and an edited one replaces the node
// at its old place. If that place or the add list no longer exists, nothing is reported and the
// node is dropped. The overlay closes in each case, and last, because closing clears the fields
// used here.
void RuleConditionStepState::commitEdit() {
    if (isNewNode_) {
        if (addTarget_) {
            if (addTargetExists()) {
                addNewItem(QVariantList(addTarget_->begin(), addTarget_->end()), editNode_);
            }
        } else {
            Q_EMIT treeReported(rootLogic_, nodes_ + QVariantList{editNode_});
        }
    } else if (const auto root = condition_tree_editing::replaceNodeAt(nodes_, editGroupPath_, editIndex_, editNode_)) {
        Q_EMIT treeReported(rootLogic_, *root);
    }
    closeOverlay();
}

void RuleConditionStepState::setNodeValue(const QString &value) {
    editNode_[kValue] = value;
    Q_EMIT overlayChanged();
}

// Both copies are needed: valueText_ is what the box shows, and the node's value is what canCommit
// tests and a commit writes.
void RuleConditionStepState::editValueText(const QString &text) {
    valueText_ = text;
    setNodeValue(text);
}

// No signal is sent for the new text, because commitEdit closes the overlay and that emits
// overlayChanged.
void RuleConditionStepState::submitValueText(const QString &text) {
    valueText_ = text;
    editNode_[kValue] = text;
    commitEdit();
}

// The user's own choice of tab, and so the one place here that stores the mode for the next new
// condition.
void RuleConditionStepState::setInputMode(const QString &mode) {
    inputMode_ = mode;
    Q_EMIT overlayChanged();
    rememberTabMode(&TemplateTabPreference::setConditionMode, mode);
}

void RuleConditionStepState::pickTemplate(QObject *picker, int index) {
    if (const Rule *record = TemplatePickerTabState::templateOf(picker, index)) {
        selectTemplate(*record);
    }
}

void RuleConditionStepState::selectTemplate(const Rule &record) {
    if (record.kind != RuleKind::conditionTemplate) {
        return;
    }
    const auto read = templateNodes(record);
    // On a read error the overlay stays open and the tree unchanged, so another template can be
    // picked.
    if (const auto *error = std::get_if<QString>(&read)) {
        Q_EMIT templateParseFailed(*error);
        return;
    }
    const QVariantList &nodes = std::get<QVariantList>(read);
    // Nodes added to a given list take on that list's logic, and the template's match mode is
    // ignored. Without an add list the mode replaces the root logic: two nodes under OR plus a
    // template of three with mode all are reported as five nodes under AND.
    if (addTarget_) {
        if (addTargetExists()) {
            const QVariantList path(addTarget_->begin(), addTarget_->end());
            changeList(*addTarget_, logicAt(path), itemsAt(path) + nodes);
        }
    } else {
        const QString logic = record.matchMode == RuleMatchMode::all ? QStringLiteral("AND") : QStringLiteral("OR");
        Q_EMIT treeReported(logic, nodes_ + nodes);
    }
    closeOverlay();
}

bool RuleConditionStepState::isExtensionSelected(const QString &word) const {
    return selectedExtensions_.contains(word);
}

void RuleConditionStepState::toggleExtension(const QString &word) {
    // removeOne returns false when the word was not ticked, which makes the same call serve as the
    // test.
    if (!selectedExtensions_.removeOne(word)) {
        selectedExtensions_.append(word);
    }
    Q_EMIT overlayChanged();
}

// One missing word makes the group unticked. An empty list counts as ticked, and toggleGroup then
// has no word to change.
bool RuleConditionStepState::isGroupTicked(const QStringList &words) const {
    for (const QString &word : words) {
        if (!selectedExtensions_.contains(word)) {
            return false;
        }
    }
    return true;
}

void RuleConditionStepState::toggleGroup(const QStringList &words) {
    // The state is taken once before the loop, since the loop changes the selection it depends on.
    // With jpg ticked out of jpg and png, the first call adds png and the second removes both.
    const bool ticked = isGroupTicked(words);
    for (const QString &word : words) {
        if (ticked) {
            selectedExtensions_.removeAll(word);
        } else if (!selectedExtensions_.contains(word)) {
            selectedExtensions_.append(word);
        }
    }
    Q_EMIT overlayChanged();
}

} // namespace quillmarsh
