/*
 * Turns edits of a condition tree into reports and tree nodes into the texts of their rows. The
 * logic and the list held here change only through setInputs: an edit builds a new root list from
 * them and sends it out with treeReported, mostly by way of changeList. The receiver has to hand
 * the accepted tree back through setInputs, or the next edit starts from the old one. Removing a
 * leaf also keeps the tree from before for one undo, and moves the add list of an open overlay
 * along with the positions that shift.
 */
#include "presentation/condition_editor/rule_condition_step_state.h"

#include "l10n/app_localizations.h"
#include "presentation/condition_editor/condition_tree_editing.h"
#include "presentation/condition_editor/condition_value_inputs.h"

namespace quillmarsh {

namespace {

// Blank parts are left out before counting. At most three parts are written and the rest are
// counted: "a,b,,c,d,e" gives "a, b, c +2".
QString joinedParts(const QString &value) {
    QStringList parts;
    for (const QString &part : value.split(u',')) {
        if (!part.trimmed().isEmpty()) {
            parts.append(part.trimmed());
        }
    }
    if (parts.size() <= 3) {
        return parts.join(QStringLiteral(", "));
    }
    return parts.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" +") + QString::number(parts.size() - 3);
}

// Only these exact day counts have a name of their own. An empty result tells formatDisplayValue
// to use the general text with the number in it.
QString relativeDayKey(int days) {
    switch (days) {
    case 0: return QStringLiteral("timeToday");
    case 1: return QStringLiteral("timeYesterday");
    case 7: return QStringLiteral("timeOneWeekAgo");
    case 30: return QStringLiteral("timeOneMonthAgo");
    case 90: return QStringLiteral("timeThreeMonthsAgo");
    case 180: return QStringLiteral("timeHalfYearAgo");
    case 365: return QStringLiteral("timeOneYearAgo");
    default: return QString();
    }
}

} // namespace

RuleConditionStepState::RuleConditionStepState(QObject *parent) : QObject(parent) {}

const QObject *RuleConditionStepState::textContext() const {
    // The step lives inside its host, which the interface made: the host knows the language.
    return parent() ? parent() : this;
}

// Replaces the tree without touching the overlay or the undo offer, so a condition being edited
// survives the update that follows each report.
void RuleConditionStepState::setInputs(const QString &rootLogic, const QVariantList &nodes) {
    rootLogic_ = rootLogic;
    nodes_ = nodes;
    Q_EMIT inputsChanged();
}

void RuleConditionStepState::toggleLogic(const QVariantList &path) {
    const QList<int> positions = condition_tree_editing::positionsOf(path);
    const QString logic = logicAt(path) == QStringLiteral("OR") ? QStringLiteral("AND") : QStringLiteral("OR");
    // The items are passed on unchanged, so only the logic differs in the report. For the root
    // list it becomes the root logic.
    changeList(positions, logic, condition_tree_editing::listAt(nodes_, positions));
}

// The group goes to the end of the root list, so existing positions stay valid and the add list
// needs no adjusting.
void RuleConditionStepState::addSubGroup() {
    QVariantList root = nodes_;
    root.append(condition_tree_editing::newGroup());
    changeList({}, rootLogic_, root);
}

void RuleConditionStepState::removeGroup(const QVariantList &path) {
    const QList<int> positions = condition_tree_editing::positionsOf(path);
    // The empty path is the root list, which cannot be removed as a group.
    if (!positions.isEmpty()) {
        // A group's path ends with its position in the parent list, so it is split here: {1, 0}
        // means position 0 in the list at {1}. This comes before the report, while the old tree is
        // still held.
        followAddTarget(positions.mid(0, positions.size() - 1), positions.last());
        changeList(positions, logicAt(path), {});
    }
}

void RuleConditionStepState::removeLeaf(const QVariantList &path, int index) {
    const QList<int> positions = condition_tree_editing::positionsOf(path);
    QVariantList items = condition_tree_editing::listAt(nodes_, positions);
    if (index < 0 || index >= items.size()) {
        return;
    }
    const QString labelKey = rowLabelKey(items.at(index).toMap());
    // Copied before followAddTarget moves the add list, so that undo can put the old path back
    // together with the old tree.
    const std::optional<QList<int>> addTargetBefore = addTarget_;
    followAddTarget(positions, index);
    // Saved before changeList, because a receiver may call setInputs during the signal and replace
    // nodes_. There is one slot, so a second removal takes the place of the first offer.
    undo_ = RemovedLeaf{rootLogic_, nodes_, addTargetBefore, addTarget_};
    items.removeAt(index);
    changeList(positions, logicAt(path), items);
    Q_EMIT undoChanged();
    Q_EMIT leafRemoved(labelKey);
}

void RuleConditionStepState::undoRemoval() {
    if (!undo_) {
        return;
    }
    // The record is copied and the offer cleared before any signal goes out, so a listener already
    // finds the undo used up.
    const RemovedLeaf removed = *undo_;
    undo_.reset();
    // The add list goes back only if it is still the one the removal left behind. One that has
    // changed since then is kept.
    if (isNewNode_ && addTarget_ == removed.addTargetAfter) {
        addTarget_ = removed.addTargetBefore;
    }
    Q_EMIT undoChanged();
    // The whole former tree and its root logic are reported, not just the leaf, so the leaf
    // returns to its exact place.
    Q_EMIT treeReported(removed.rootLogic, removed.rootBefore);
}

void RuleConditionStepState::dismissUndo() {
    undo_.reset();
    Q_EMIT undoChanged();
}

void RuleConditionStepState::addNewItem(const QVariantList &path, const QVariantMap &node) {
    const QList<int> positions = condition_tree_editing::positionsOf(path);
    QVariantList items = condition_tree_editing::listAt(nodes_, positions);
    items.append(node);
    changeList(positions, logicAt(path), items);
}

QVariantList RuleConditionStepState::itemsAt(const QVariantList &path) const {
    return condition_tree_editing::listAt(nodes_, condition_tree_editing::positionsOf(path));
}

QString RuleConditionStepState::logicAt(const QVariantList &path) const {
    return condition_tree_editing::logicAt(nodes_, condition_tree_editing::positionsOf(path), rootLogic_);
}

QString RuleConditionStepState::typeWord(const QString &type) {
    return condition_value_inputs::typeWord(type);
}

QString RuleConditionStepState::rowLabelKey(const QVariantMap &node) {
    return condition_value_inputs::rowLabelKey(node);
}

// The one rule for which types skip the operator: the overlay's forward and backward steps and its
// step dots all rely on it.
bool RuleConditionStepState::hasOperatorStep(const QString &type) {
    return type != QStringLiteral("fileAttributes") && type != QStringLiteral("pathExclude");
}

QString RuleConditionStepState::operatorLabelKey(const QString &op) {
    static const QHash<QString, QString> keys{
        {QStringLiteral("equals"), QStringLiteral("opEquals")},
        {QStringLiteral("notEquals"), QStringLiteral("opNotEquals")},
        {QStringLiteral("contains"), QStringLiteral("opContains")},
        {QStringLiteral("notContains"), QStringLiteral("opNotContains")},
        {QStringLiteral("startsWith"), QStringLiteral("opStartsWith")},
        {QStringLiteral("endsWith"), QStringLiteral("opEndsWith")},
        {QStringLiteral("matches"), QStringLiteral("opRegex")},
        {QStringLiteral("greaterThan"), QStringLiteral("opGreaterThan")},
        {QStringLiteral("lessThan"), QStringLiteral("opLessThan")},
        {QStringLiteral("before"), QStringLiteral("opBefore")},
        {QStringLiteral("after"), QStringLiteral("opAfter")},
    };
    return keys.value(op, op);
}

QString RuleConditionStepState::formatDisplayValue(const QString &type, const QVariant &value) const {
    const QString text = value.toString();
    if (text.isEmpty()) {
        return QStringLiteral("...");
    }
    if (type == QStringLiteral("mtime") || type == QStringLiteral("ctime")) {
        bool isNumber = false;
        const int days = text.trimmed().toInt(&isNumber);
        // A time value that is not a whole number is shown as written. As numbers, "7" gives the
        // one week text and "8" the general text with n set to 8.
        if (!isNumber) {
            return text;
        }
        const QString key = relativeDayKey(days);
        return key.isEmpty()
                   ? AppLocalizationsExtension::t(textContext(), QStringLiteral("timeDaysAgo"), {{QStringLiteral("n"), QString::number(days)}})
                   : AppLocalizationsExtension::t(textContext(), key);
    }
    // A value without a comma is a single word and falls through to be shown as it is.
    if ((type == QStringLiteral("ext") || type == QStringLiteral("contentKeyword")) && text.contains(u',')) {
        return joinedParts(text);
    }
    // Compared as text, so only exactly "0" and "1024" get a name, and other sizes are shown as
    // stored.
    if (type == QStringLiteral("size") && (text == QStringLiteral("0") || text == QStringLiteral("1024"))) {
        return AppLocalizationsExtension::t(textContext(), text == QStringLiteral("0") ? QStringLiteral("sizeEmpty")
                                                                              : QStringLiteral("sizeFragment"));
    }
    return text;
}

bool RuleConditionStepState::isPartHighlighted(int index, const QString &part) const {
    return overlayOpen_ && editStep_ == part && editIndex_ == index;
}

// Besides closing the overlay, this ends the undo offer, which closeOverlay alone leaves standing.
void RuleConditionStepState::discardOverlay() {
    closeOverlay();
    dismissUndo();
}

// For the root list the given logic is the root logic itself. For a nested list it belongs to that
// group, so the report carries the unchanged root logic and a root list rebuilt around the new
// items.
void RuleConditionStepState::changeList(const QList<int> &path, const QString &logic, const QVariantList &items) {
    if (path.isEmpty()) {
        Q_EMIT treeReported(logic, items);
        return;
    }
    Q_EMIT treeReported(rootLogic_, condition_tree_editing::replaceListAt(nodes_, path, logic, items));
}

} // namespace quillmarsh
