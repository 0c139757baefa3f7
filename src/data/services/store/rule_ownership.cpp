/*
 * Looks up the stored rules that a save would displace and throws before anything is written, so a
 * refused save changes nothing.
 */
#include "data/services/store/rule_ownership.h"

#include "data/services/store/database_error.h"

namespace quillmarsh {

namespace {
QString ownerText(const std::optional<QString> &uid) {
    return uid ? QStringLiteral("\"%1\"").arg(*uid) : QStringLiteral("no owner");
}
} // namespace

int64_t putOwnedRule(Store &store, Rule &rule) {
    // Two rows can match: with uuid A and id 7, one row may hold A and another hold 7.
    const QList<Rule> replaced =
        store.rules().select(SqlFilter().where("\"uuid\" = ? OR \"id\" = ?", {rule.uuid, rule.id}));
    for (const Rule &stored : replaced) {
        if (stored.kind == RuleKind::watchdog && stored.watchdogLevel != WatchdogLevel::user) {
            throw DatabaseError(
                QStringLiteral("Cannot save rule %1: it would replace the built-in protection rule %2")
                    .arg(rule.uuid, stored.uuid));
        }
        // Two absent owners compare equal, so an ownerless rule may replace another ownerless one.
        if (stored.uid != rule.uid) {
            throw DatabaseError(QStringLiteral("Cannot save rule %1 for %2: it would replace a record of %3")
                                    .arg(rule.uuid, ownerText(rule.uid), ownerText(stored.uid)));
        }
    }
    return store.rules().put(rule);
}

} // namespace quillmarsh
