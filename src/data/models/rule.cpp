/*
 * Starts from a new rule and overrides defaults, such as being enabled, that must not pass for
 * stored values.
 */
#include "data/models/rule.h"

namespace quillmarsh {

Rule Rule::readBackDefaults() {
    Rule rule;
    rule.isEnabled = false;
    rule.createdAt = DateTime::epoch();
    rule.updatedAt = DateTime::epoch();
    rule.priority = kMissingInteger;
    rule.notifyOnError = false;
    rule.debounceSeconds = kMissingInteger;
    rule.triggerMode.clear();
    rule.watchdogLevel = WatchdogLevel::builtin;
    return rule;
}

} // namespace quillmarsh
