/*
 * Caches enabled rules per uid; a store write only raises a flag, and the next lookup then drops
 * every cached list.
 */
#include "services/engine/enabled_rules.h"

#include "data/repositories/rule_repository.h"
#include "data/services/store/store.h"

namespace quillmarsh {

EnabledRules::EnabledRules(Store &store) : store_(store), stale_(std::make_shared<bool>(false)) {
    store_.addRuleWriteListener([weakStale = std::weak_ptr<bool>(stale_)] {
        if (const std::shared_ptr<bool> stale = weakStale.lock()) {
            *stale = true;
        }
    });
}

QList<Rule> EnabledRules::of(const std::optional<QString> &uid) {
    if (*stale_) {
        byUser_.clear();
        *stale_ = false;
    }
    // A missing uid is a key of its own, and an empty result is kept too, so neither is queried
    // again.
    const auto found = byUser_.find(uid);
    if (found != byUser_.end()) {
        return found->second;
    }
    QList<Rule> rules = RuleRepository(store_).getEnabledRules(uid);
    byUser_.emplace(uid, rules);
    return rules;
}

} // namespace quillmarsh
