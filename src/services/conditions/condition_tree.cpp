/*
 * Turns a rule's stored JSON array of conditions into a form that can be evaluated. Unreadable
 * text, or a root that is not an array of objects, becomes a refusal; a root without groups
 * becomes a flat list of leaves. Otherwise the nodes are written out as an infix expression whose
 * names are keys of a hash, and that expression is compiled. Faults inside groups are thrown while
 * the expression is being built.
 */
#include "services/conditions/condition_tree.h"

#include "core/bounded_json.h"
#include "services/conditions/condition_error.h"
#include "services/conditions/condition_params.h"

#include <QStringList>

namespace quillmarsh {

namespace {

using nlohmann::json;

const QString kNotAnObject = QStringLiteral("条件项不是对象类型");

ConditionType typeFromWord(const QString &word) {
    static const QHash<QString, ConditionType> words = {
        {QStringLiteral("name"), ConditionType::fileNameMatch},
        {QStringLiteral("ext"), ConditionType::extensionFilter},
        {QStringLiteral("size"), ConditionType::fileSizeCheck},
        {QStringLiteral("ctime"), ConditionType::creationTimeCheck},
        {QStringLiteral("mtime"), ConditionType::modifiedTimeCheck},
        {QStringLiteral("fileAttributes"), ConditionType::fileAttributesCheck},
        {QStringLiteral("fileAttributesCheck"), ConditionType::fileAttributesCheck},
        {QStringLiteral("contentKeyword"), ConditionType::contentKeywordMatch},
        {QStringLiteral("content"), ConditionType::contentKeywordMatch},
        {QStringLiteral("pathExclude"), ConditionType::pathExclude},
        {QStringLiteral("path"), ConditionType::pathExclude},
    };
    return words.value(word, ConditionType::fileNameMatch);
}

std::optional<QString> textOf(const json &node, const char *key) {
    return node.contains(key) ? jsonValueText(node.at(key)) : std::nullopt;
}

// A node is a group on a JSON boolean true alone; the text "true" or the number 1 leaves it a
// leaf.
bool isGroup(const json &node) {
    const auto found = node.find("isGroup");
    return found != node.end() && found->is_boolean() && found->get<bool>();
}

class ExpressionBuilder {
public:
    explicit ExpressionBuilder(ConditionTree &tree) : tree_(tree) {}

    QString build(const json &nodes, const QString &logic, int nesting) {
        QStringList parts;
        for (const json &node : nodes) {
            if (!node.is_object()) {
                throw ConditionError(kNotAnObject);
            }
            parts.append(isGroup(node) ? group(node, nesting + 1) : leaf(node));
        }
        // The match is exact, so "and" or an unknown word joins with OR. The parts C0 and (C1 AND
        // C2) under OR give "C0 OR (C1 AND C2)".
        return parts.join(logic == QLatin1String("AND") ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }

private:
    QString group(const json &node, int nesting) {
        // Root nodes sit at nesting 0, so a group at the root is level 1 and kMaxConditionNesting
        // is the deepest level accepted.
        if (nesting > kMaxConditionNesting) {
            throw ConditionNestingError();
        }
        // Static, so that the reference below can bind to it without a copy. Missing or null items
        // yield "()", which compile records as an error for run to raise.
        static const json noItems = json::array();
        const auto found = node.find("items");
        const json &items = (found == node.end() || found->is_null()) ? noItems : *found;
        if (!items.is_array()) {
            throw ConditionError(QStringLiteral("条件组的items不是数组"));
        }
        const QString logic = textOf(node, "logic").value_or(QStringLiteral("OR"));
        return u'(' + build(items, logic, nesting) + u')';
    }

    QString leaf(const json &node) {
        // The number is the hash size before the insert, so names stay unique as long as nothing
        // is removed from the hash.
        const QString name = u'C' + QString::number(tree_.named.size());
        tree_.named.insert(name, conditionItemFromNode(node));
        return name;
    }

    ConditionTree &tree_;
};

} // namespace

ConditionItem conditionItemFromNode(const json &node) {
    ConditionItem item;
    item.type = typeFromWord(textOf(node, "type").value_or(QString()));
    enumFromName(textOf(node, "op").value_or(QString()), item.operator_);
    item.value = textOf(node, "value");
    item.label = textOf(node, "label");
    return item;
}

ConditionTree buildConditionTree(const QString &json, RuleMatchMode mode) {
    ConditionTree tree;
    const nlohmann::json root = parseStoredJson(json.toStdString());
    if (root.is_discarded() || !root.is_array()) {
        tree.refusal = EvaluationResult(false, QStringLiteral("条件JSON解析失败"));
        return tree;
    }
    // The whole root is checked before a leaf is made, so a refusal carries no leaves.
    for (const auto &node : root) {
        if (!node.is_object()) {
            tree.refusal =
                EvaluationResult(false, QStringLiteral("条件结构异常: ") + exceptionText(kNotAnObject));
            return tree;
        }
        tree.hasGroups = tree.hasGroups || isGroup(node);
    }
    if (!tree.hasGroups) {
        for (const auto &node : root) {
            tree.leaves.append(conditionItemFromNode(node));
        }
        // The mode has no effect on the flat form and is not recorded in the tree.
        return tree;
    }
    const QString rootLogic = mode == RuleMatchMode::all ? QStringLiteral("AND") : QStringLiteral("OR");
    // Building fills named, which compile then looks the names up in, so this order matters.
    tree.expression = ExpressionBuilder(tree).build(root, rootLogic, 0);
    tree.compiled = ExpressionParser::compile(tree.expression, tree.named);
    return tree;
}

} // namespace quillmarsh
