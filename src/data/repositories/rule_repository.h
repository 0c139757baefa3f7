#pragma once

#include "data/models/rule.h"
#include "data/services/store/store.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// Access to the automatic rules (kind autoSort) of the open store; holds nothing but the store.
// Lookups, deletes and reorders act only on the given user's automatic rules.
class RuleRepository {
public:
    explicit RuleRepository(Store &store) : store_(store) {}

    // Enabled, not deleted; of the user, or of every owner when no user is given; by priority.
    QList<Rule> getEnabledRules(const std::optional<QString> &userId = std::nullopt);
    // Not deleted, enabled or not, of the user; by priority.
    QList<Rule> getAllRules(const QString &userId);
    std::optional<Rule> getRuleByUuid(const QString &uuid, const QString &userId);
    // Stamps updatedAt and stores the rule; answers its id (written back into the rule).
    int64_t saveRule(Rule &rule);
    // One write transaction and one shared updatedAt for all; ids in the list's order.
    QList<int64_t> saveAllRules(QList<Rule> &rules);
    // Soft delete; 1 when a record was marked (also one marked before), 0 when none was found.
    int deleteRuleByUuid(const QString &uuid, const QString &userId);
    // Gives each listed rule its position as priority; unknown uuids keep their position empty.
    void updateRulesPriority(const QStringList &uuids, const QString &userId);

private:
    SqlFilter ownAutomaticRule(const QString &uuid, const QString &userId) const;

    Store &store_;
};

} // namespace quillmarsh
