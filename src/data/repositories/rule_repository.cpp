/*
 * Reads and changes automatic rules, which share their table with the library items, so the
 * filters here name the kind autoSort. Lists leave out deleted rules and come by priority. Saves
 * go through putOwnedRule, and each change runs in a write transaction that also stamps updatedAt.
 */
#include "data/repositories/rule_repository.h"

#include "data/services/store/rule_ownership.h"

namespace quillmarsh {

namespace {
SqlFilter liveAutomaticRules() {
    return SqlFilter().equals("isDeleted", int64_t{0}).equals("kind", int64_t{ordinalOf(RuleKind::autoSort)});
}
// The id gives rules of equal priority a fixed order.
constexpr const char *kByPriority = "\"priority\", \"id\"";
} // namespace

// Does not look at isDeleted: getRuleByUuid adds that condition itself, while deletes and reorders
// also reach rules already marked.
SqlFilter RuleRepository::ownAutomaticRule(const QString &uuid, const QString &userId) const {
    return SqlFilter()
        .equals("uuid", uuid)
        .equals("uid", userId)
        .equals("kind", int64_t{ordinalOf(RuleKind::autoSort)});
}

QList<Rule> RuleRepository::getEnabledRules(const std::optional<QString> &userId) {
    SqlFilter filter = liveAutomaticRules().equals("isEnabled", int64_t{1});
    if (userId) {
        filter.equals("uid", *userId);
    }
    return store_.rules().select(filter.orderBy(kByPriority));
}

QList<Rule> RuleRepository::getAllRules(const QString &userId) {
    return store_.rules().select(liveAutomaticRules().equals("uid", userId).orderBy(kByPriority));
}

std::optional<Rule> RuleRepository::getRuleByUuid(const QString &uuid, const QString &userId) {
    return store_.rules().first(ownAutomaticRule(uuid, userId).equals("isDeleted", int64_t{0}));
}

int64_t RuleRepository::saveRule(Rule &rule) {
    return store_.write([&] {
        rule.updatedAt = DateTime::now();
        return putOwnedRule(store_, rule);
    });
}

QList<int64_t> RuleRepository::saveAllRules(QList<Rule> &rules) {
    // All rules are stored or none: when the third of five is refused, the first two are rolled
    // back as well. The objects in the list keep the updatedAt and other values set before the
    // failure.
    return store_.write([&] {
        const DateTime now = DateTime::now();
        QList<int64_t> ids;
        for (Rule &rule : rules) {
            rule.updatedAt = now;
            ids.append(putOwnedRule(store_, rule));
        }
        return ids;
    });
}

int RuleRepository::deleteRuleByUuid(const QString &uuid, const QString &userId) {
    return store_.write([&] {
        const int64_t changed =
            store_.rules().update("\"isDeleted\" = 1, \"updatedAt\" = ?", {DateTime::now().utcMicros()},
                                  ownAutomaticRule(uuid, userId));
        // update answers the number of rows changed, which is reduced here to found or not found.
        return changed > 0 ? 1 : 0;
    });
}

void RuleRepository::updateRulesPriority(const QStringList &uuids, const QString &userId) {
    store_.write([&] {
        // The list C, A, B gives C priority 0, A 1 and B 2. Rules left out of the list keep their
        // old number and may share one with a listed rule, so callers should pass the full list.
        // One transaction keeps a half-made order from being stored.
        for (qsizetype i = 0; i < uuids.size(); ++i) {
            store_.rules().update("\"priority\" = ?, \"updatedAt\" = ?",
                                  {int64_t{i}, DateTime::now().utcMicros()},
                                  ownAutomaticRule(uuids[i], userId));
        }
    });
}

} // namespace quillmarsh
