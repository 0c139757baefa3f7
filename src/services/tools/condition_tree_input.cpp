/*
 * Checks a request's condition list and rebuilds it in two forms during one walk. Lists and groups
 * call each other down the tree, while each leaf is both returned in short form and appended to a
 * flat list, so the two forms hold the same leaves in the same order. The first node that does not
 * fit ends the walk with an exception, and no partial result is returned.
 */
#include "services/tools/condition_tree_input.h"

#include "services/conditions/condition_error.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

namespace {

[[noreturn]] void refuse(const QString &message) {
    throw McpToolException(400, QStringLiteral("INVALID_PARAMETER"), message);
}

// Only the boolean true makes a group.
bool isGroup(const ToolJson &node) {
    const auto found = node.find("isGroup");
    return found != node.end() && found->is_boolean() && found->get<bool>();
}

class TreeReader {
public:
    ToolJson nodes(const ToolJson &list, int nesting) {
        ToolJson read = ToolJson::array();
        for (const ToolJson &node : list) {
            if (!node.is_object()) {
                refuse(QStringLiteral("Each condition must be a JSON object"));
            }
            // Nesting counts the groups around a node: one in the outermost list is at level 1.
            read.push_back(isGroup(node) ? group(node, nesting + 1) : leaf(node));
        }
        return read;
    }

    QList<ConditionItem> leaves;

private:
    ToolJson group(const ToolJson &node, int nesting) {
        // Tested before the group's items are read, so the recursion is bounded whatever the
        // input.
        if (nesting > kMaxConditionNesting) {
            refuse(QStringLiteral("Condition groups nest at most %1 levels deep").arg(kMaxConditionNesting));
        }
        const ToolJson logic = node.value("logic", ToolJson(nullptr));
        // The comparison is exact, so "and" is refused.
        if (!logic.is_null() && logic != "AND" && logic != "OR") {
            refuse(QStringLiteral(R"(A condition group's "logic" must be "AND" or "OR")"));
        }
        // A shared empty list lets the reference below bind without copying the items.
        static const ToolJson noItems = ToolJson::array();
        const auto found = node.find("items");
        const ToolJson &items = found == node.end() || found->is_null() ? noItems : *found;
        if (!items.is_array()) {
            refuse(QStringLiteral(R"(A condition group's "items" must be a list)"));
        }
        ToolJson read = ToolJson::object();
        // Built afresh, so other keys of the input group are dropped and a default "OR" is written
        // out.
        read["isGroup"] = true;
        read["logic"] = logic.is_null() ? ToolJson("OR") : logic;
        read["items"] = nodes(items, nesting);
        return read;
    }

    ToolJson leaf(const ToolJson &node) {
        leaves.append(ToolService::_parseConditionItem(node));
        return ToolService::_conditionToJson(node);
    }
};

} // namespace

RuleConditions readRuleConditions(const ToolJson &nodes) {
    TreeReader reader;
    ToolJson tree = reader.nodes(nodes, 0);
    // The leaves are complete only once the walk above has returned.
    return RuleConditions{std::move(tree), std::move(reader.leaves)};
}

} // namespace quillmarsh
