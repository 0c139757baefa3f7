#include "services/tools/rule_form_memo.h"

#include "services/tools/tool_service.h"

namespace quillmarsh {

const ToolJson &RuleFormMemo::formOf(const Rule &rule) {
    auto found = byUuid_.find(rule.uuid);
    if (found != byUuid_.end() && found->rule == rule) {
        return found->form;
    }
    if (found == byUuid_.end() && byUuid_.size() >= kMaxRules) {
        byUuid_.clear();
    }
    Written written{rule, ToolService::_serializeRule(rule)};
    return byUuid_.insert(rule.uuid, std::move(written))->form;
}

} // namespace quillmarsh
