#pragma once

#include "data/models/rule.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace quillmarsh {

class RuleRepository;
class Store;

// One reading of the rules of each user (or of all users), made once and made again only after
// the store reports a rule write.
class RuleListMemo {
public:
    using Reading = QList<Rule> (*)(RuleRepository &rules, const std::optional<QString> &uid);

    RuleListMemo(Store &store, Reading reading);

    QList<Rule> of(const std::optional<QString> &uid);

    // The enabled automatic rules by ascending priority.
    static QList<Rule> enabled(RuleRepository &rules, const std::optional<QString> &uid);
    // A user's automatic rules that are not deleted, enabled or not, by ascending priority.
    static QList<Rule> live(RuleRepository &rules, const std::optional<QString> &uid);

private:
    Store &store_;
    Reading reading_;
    // Shared with the store's listener, which may outlive this object.
    std::shared_ptr<bool> stale_;
    std::map<std::optional<QString>, QList<Rule>> byUser_;
};

} // namespace quillmarsh
