#pragma once

#include "data/models/rule.h"
#include "data/services/store/store.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// The library items kept as Rule records of the open store: protection rules, condition and
// action templates, file type groups and common folders (recent paths); holds nothing but the
// store. Saves refuse to replace a record of another owner or a built-in protection rule.
class LibraryRepository {
public:
    explicit LibraryRepository(Store &store) : store_(store) {}

    // The store it reads and writes.
    Store &store() const { return store_; }

    QList<Rule> getWatchdogRules(const QString &uid);
    void saveWatchdogRule(Rule &rule);
    bool deleteWatchdogRule(int64_t id);

    QList<Rule> getConditionTemplates(const QString &uid);
    void saveConditionTemplate(Rule &rule);
    void deleteConditionTemplate(const QString &uuid);

    QList<Rule> getActionTemplates(const QString &uid);
    void saveActionTemplate(Rule &rule);
    void deleteActionTemplate(int64_t id);

    // Without uid: the groups of every owner.
    QList<Rule> getCustomFileTypeGroups(const std::optional<QString> &uid = std::nullopt);
    void saveCustomFileTypeGroup(Rule &rule);
    void deleteCustomFileTypeGroup(int64_t id);

    QList<Rule> getRecentPaths(const QString &uid);
    void addRecentPath(Rule &rule);
    // Marks every common folder of the user that holds the path deleted.
    void removeRecentPath(const QString &path, const QString &uid);
    // Marks one common-folder record deleted (the trim of the list works record by record).
    void removeRecentPathRecord(int64_t id);

private:
    QList<Rule> libraryItems(RuleKind kind, const std::optional<QString> &uid);
    // Stores the record as it is, in a write transaction of its own.
    void putItem(Rule &rule);
    // Stores the record as the given kind.
    void saveLibraryItem(Rule &rule, RuleKind kind);
    // Marks the matching records deleted, in a write transaction of its own.
    void markDeleted(const SqlFilter &filter);

    Store &store_;
};

} // namespace quillmarsh
