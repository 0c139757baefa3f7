/*
 * Caches what is derived from a rule under its uuid: the short form at once, its text and the
 * described steps on first request. The public methods all go through writtenOf, and the
 * references they return point into the hash, so a later call may invalidate them.
 */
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

const std::vector<McpActionPreviewStep> &RuleFormMemo::describedStepsOf(const Rule &rule) {
    Written &written = writtenOf(rule);
    if (!written.steps) {
        written.steps.emplace();
        for (qsizetype index = 0; index < rule.actions.size(); ++index) {
            written.steps->push_back(ToolService::_describeStep(index, rule.actions[index]));
        }
    }
    return *written.steps;
}

RuleFormMemo::Written &RuleFormMemo::writtenOf(const Rule &rule) {
    auto found = byUuid_.find(rule.uuid);
    // The whole rule is compared, so an edited rule under the same uuid is written anew.
    if (found != byUuid_.end() && found->rule == rule) {
        return *found;
    }
    // Replacing a known uuid adds no entry, so only a new one can clear the memo.
    if (found == byUuid_.end() && byUuid_.size() >= kMaxRules) {
        byUuid_.clear();
    }
    // Text and steps start empty, so neither outlives the version it was made from.
    Written written{rule, ToolService::_serializeRule(rule), std::nullopt, std::nullopt};
    return *byUuid_.insert(rule.uuid, std::move(written));
}

} // namespace quillmarsh
