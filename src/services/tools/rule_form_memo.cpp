#include "services/tools/rule_form_memo.h"

#include "services/tools/tool_service.h"

namespace quillmarsh {

const ToolJson &RuleFormMemo::formOf(const Rule &rule) {
    return writtenOf(rule).form;
}

const JsonText &RuleFormMemo::writtenFormOf(const Rule &rule) {
    Written &written = writtenOf(rule);
    if (!written.text) {
        written.text = JsonText(written.form);
    }
    return *written.text;
}

RuleFormMemo::Written &RuleFormMemo::writtenOf(const Rule &rule) {
    auto found = byUuid_.find(rule.uuid);
    if (found != byUuid_.end() && found->rule == rule) {
        return *found;
    }
    if (found == byUuid_.end() && byUuid_.size() >= kMaxRules) {
        byUuid_.clear();
    }
    Written written{rule, ToolService::_serializeRule(rule), std::nullopt};
    return *byUuid_.insert(rule.uuid, std::move(written));
}

} // namespace quillmarsh
