#pragma once

#include "data/models/rule.h"
#include "services/tool_models/tool_records.h"

#include <QHash>
#include <QString>

namespace quillmarsh {

// The short form of each rule the answers name (ToolService::_serializeRule), written once per
// version of the rule: a preview or a batch names the same rule for file after file.
class RuleFormMemo {
public:
    const ToolJson &formOf(const Rule &rule);

private:
    struct Written {
        Rule rule;
        ToolJson form;
    };
    // A user has a few dozen rules; more than this many versions start the memo afresh.
    static constexpr qsizetype kMaxRules = 256;
    QHash<QString, Written> byUuid_;
};

} // namespace quillmarsh
