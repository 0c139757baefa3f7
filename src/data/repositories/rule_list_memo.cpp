/*
 * Caches the result of one reading function for each uid, with nullopt as a key of its own. A rule
 * write reported by the store only raises a flag, and the next call of of() drops all cached lists
 * and reads again.
 */
#include "data/repositories/rule_list_memo.h"

#include "data/repositories/rule_repository.h"
#include "data/services/store/store.h"

namespace quillmarsh {

RuleListMemo::RuleListMemo(Store &store, Reading reading)
    : store_(store), reading_(reading), stale_(std::make_shared<bool>(false)) {
    // The listener holds the flag weakly, so once this object is gone the lock fails and the call
    // does nothing.
    store_.addRuleWriteListener([weakStale = std::weak_ptr<bool>(stale_)] {
        if (const std::shared_ptr<bool> stale = weakStale.lock()) {
            *stale = true;
        }
    });
}

QList<Rule> RuleListMemo::of(const std::optional<QString> &uid) {
    // The flag is lowered before the reading, so a write reported during it still discards that
    // result on the next call.
    if (*stale_) {
        byUser_.clear();
        *stale_ = false;
    }
    const auto found = byUser_.find(uid);
    if (found != byUser_.end()) {
        return found->second;
    }
    RuleRepository repository(store_);
    QList<Rule> rules = reading_(repository, uid);
    byUser_.emplace(uid, rules);
    return rules;
}

QList<Rule> RuleListMemo::enabled(RuleRepository &rules, const std::optional<QString> &uid) {
    return rules.getEnabledRules(uid);
}

QList<Rule> RuleListMemo::live(RuleRepository &rules, const std::optional<QString> &uid) {
    return rules.getAllRules(uid.value_or(QString()));
}

} // namespace quillmarsh
