/*
 * Splits a rule list into one list per trigger, then answers lookups from that map until a list
 * with another buffer or size arrives.
 */
#include "services/engine/event_rule_index.h"

#include "services/automation/schedule_config.h"

#include <algorithm>

namespace quillmarsh {

QList<Rule> EventRuleIndex::taking(const QList<Rule> &rules, RuleTriggerType trigger) {
    // Unchanged copies of a QList share one buffer, so the same list is recognised without
    // comparing rules.
    if (rules.constData() != indexed_.constData() || rules.size() != indexed_.size()) {
        rebuild(rules);
    }
    const auto found = byTrigger_.find(trigger);
    return found == byTrigger_.end() ? QList<Rule>() : found->second;
}

void EventRuleIndex::rebuild(const QList<Rule> &rules) {
    indexed_ = rules;
    byTrigger_.clear();
    QList<Rule> sorted = rules;
    const auto byPriority = [](const Rule &a, const Rule &b) { return a.priority < b.priority; };
    // Sorted lists (the store's) stay shared: sorting would copy every rule.
    if (!std::is_sorted(sorted.cbegin(), sorted.cend(), byPriority)) {
        std::stable_sort(sorted.begin(), sorted.end(), byPriority);
    }
    // Looping over the non-const list would detach it while shared, copying the rules.
    for (const Rule &rule : std::as_const(sorted)) {
        if (!isEventTriggerMode(rule.triggerMode)) {
            continue;
        }
        // For triggers A, B, A, the search at i = 2 returns 0, so that entry is skipped.
        for (qsizetype i = 0; i < rule.triggers.size(); ++i) {
            // A trigger named twice still lists the rule once.
            if (rule.triggers.indexOf(rule.triggers[i]) == i) {
                byTrigger_[rule.triggers[i]].append(rule);
            }
        }
    }
}

} // namespace quillmarsh
