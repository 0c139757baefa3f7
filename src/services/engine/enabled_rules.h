#pragma once

#include "data/models/rule.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace quillmarsh {

class Store;

// The enabled automatic rules of each user (or of all users), by ascending priority, read from
// the store once and read again only after the store reports a rule write.
class EnabledRules {
public:
    explicit EnabledRules(Store &store);

    QList<Rule> of(const std::optional<QString> &uid);

private:
    Store &store_;
    // Shared with the store's listener, which may outlive this object.
    std::shared_ptr<bool> stale_;
    std::map<std::optional<QString>, QList<Rule>> byUser_;
};

} // namespace quillmarsh
