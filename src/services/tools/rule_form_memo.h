#pragma once

#include "core/json_text.h"
#include "data/models/rule.h"
#include "services/tool_models/tool_records.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace quillmarsh {

// The short form of each rule the answers name (ToolService::_serializeRule), written once per
// version of the rule: a preview or a batch names the same rule for file after file.
class RuleFormMemo {
public:
    const ToolJson &formOf(const Rule &rule);
    // The same form as text, written once per version of the rule.
    const JsonText &writtenFormOf(const Rule &rule);
    // What each action of the rule is, as a preview step describes it before the step is planned
    // (ToolService::_describeStep), in the order of the actions.
    const std::vector<McpActionPreviewStep> &describedStepsOf(const Rule &rule);

private:
    struct Written {
        Rule rule;
        ToolJson form;
        std::optional<JsonText> text;
        std::optional<std::vector<McpActionPreviewStep>> steps;
    };
    Written &writtenOf(const Rule &rule);

    // A user has a few dozen rules; more than this many versions start the memo afresh.
    static constexpr qsizetype kMaxRules = 256;
    QHash<QString, Written> byUuid_;
};

} // namespace quillmarsh
