/*
 * Keeps library items as rows of the rules table, told apart by their kind. Reads pass through
 * libraryItems, which selects the rows not marked deleted in id order, and then through sorted,
 * which arranges them for the caller. Template, group and folder saves set the kind first, and all
 * saves end in putOwnedRule inside a write transaction. A delete only sets isDeleted, so the row
 * stays in the store and later reads skip it.
 */
#include "data/repositories/library_repository.h"

#include "data/services/store/rule_ownership.h"

#include <algorithm>

namespace quillmarsh {

namespace {

// The sort is stable, so items that compare equal keep the id order libraryItems gave them: two
// templates of the same name come out with the lower id first.
template <typename Less> QList<Rule> sorted(QList<Rule> rules, Less less) {
    std::stable_sort(rules.begin(), rules.end(), less);
    return rules;
}

// QString compares by UTF-16 code unit, so case counts: "Zip" comes before "archive".
bool byName(const Rule &a, const Rule &b) {
    return a.name < b.name;
}

SqlFilter kindFilter(RuleKind kind) {
    return SqlFilter().equals("kind", int64_t{ordinalOf(kind)});
}

} // namespace

// Only nullopt leaves the owner condition out; a given uid is added as a condition even when its
// text is empty.
QList<Rule> LibraryRepository::libraryItems(RuleKind kind, const std::optional<QString> &uid) {
    SqlFilter filter = kindFilter(kind).equals("isDeleted", int64_t{0});
    if (uid) {
        filter.equals("uid", *uid);
    }
    return store_.rules().select(filter.orderBy("\"id\""));
}

void LibraryRepository::putItem(Rule &rule) {
    store_.write([&] { putOwnedRule(store_, rule); });
}

void LibraryRepository::saveLibraryItem(Rule &rule, RuleKind kind) {
    rule.kind = kind;
    putItem(rule);
}

void LibraryRepository::markDeleted(const SqlFilter &filter) {
    store_.write([&] { store_.rules().update("\"isDeleted\" = 1", {}, filter); });
}

QList<Rule> LibraryRepository::getWatchdogRules(const QString &uid) {
    QList<Rule> rules = libraryItems(RuleKind::watchdog, std::nullopt);
    // Rules of level system hold for every user and stay whatever their uid. That is why
    // libraryItems is asked without an owner here: an owner condition in the query would drop
    // them.
    rules.removeIf([&](const Rule &r) { return r.watchdogLevel != WatchdogLevel::system && r.uid != uid; });
    return sorted(std::move(rules), [](const Rule &a, const Rule &b) {
        // The lower level ordinal comes first, and within one level the newest rule.
        if (a.watchdogLevel != b.watchdogLevel) {
            return ordinalOf(a.watchdogLevel) < ordinalOf(b.watchdogLevel);
        }
        return a.createdAt > b.createdAt;
    });
}

// The rule keeps the kind it came with, so the caller must have set it to watchdog for
// getWatchdogRules to find it.
void LibraryRepository::saveWatchdogRule(Rule &rule) {
    rule.updatedAt = DateTime::now();
    putItem(rule);
}

bool LibraryRepository::deleteWatchdogRule(int64_t id) {
    const std::optional<Rule> rule = store_.rules().get(id);
    // An id can name a rule row of another kind, so kind and level are checked before the write. A
    // missing row, another kind or a level other than user answers false and changes nothing.
    if (!rule || rule->kind != RuleKind::watchdog || rule->watchdogLevel != WatchdogLevel::user) {
        return false;
    }
    markDeleted(SqlFilter().equals("id", id));
    return true;
}

QList<Rule> LibraryRepository::getConditionTemplates(const QString &uid) {
    return sorted(libraryItems(RuleKind::conditionTemplate, uid), byName);
}

void LibraryRepository::saveConditionTemplate(Rule &rule) {
    saveLibraryItem(rule, RuleKind::conditionTemplate);
}

void LibraryRepository::deleteConditionTemplate(const QString &uuid) {
    markDeleted(kindFilter(RuleKind::conditionTemplate).equals("uuid", uuid));
}

QList<Rule> LibraryRepository::getActionTemplates(const QString &uid) {
    return sorted(libraryItems(RuleKind::actionTemplate, uid), byName);
}

void LibraryRepository::saveActionTemplate(Rule &rule) {
    saveLibraryItem(rule, RuleKind::actionTemplate);
}

void LibraryRepository::deleteActionTemplate(int64_t id) {
    markDeleted(kindFilter(RuleKind::actionTemplate).equals("id", id));
}

QList<Rule> LibraryRepository::getCustomFileTypeGroups(const std::optional<QString> &uid) {
    return sorted(libraryItems(RuleKind::fileTypeGroup, uid),
                  [](const Rule &a, const Rule &b) { return a.createdAt < b.createdAt; });
}

void LibraryRepository::saveCustomFileTypeGroup(Rule &rule) {
    saveLibraryItem(rule, RuleKind::fileTypeGroup);
}

void LibraryRepository::deleteCustomFileTypeGroup(int64_t id) {
    markDeleted(kindFilter(RuleKind::fileTypeGroup).equals("id", id));
}

QList<Rule> LibraryRepository::getRecentPaths(const QString &uid) {
    return sorted(libraryItems(RuleKind::commonDir, uid),
                  [](const Rule &a, const Rule &b) { return a.createdAt > b.createdAt; });
}

void LibraryRepository::addRecentPath(Rule &rule) {
    saveLibraryItem(rule, RuleKind::commonDir);
}

void LibraryRepository::removeRecentPath(const QString &path, const QString &uid) {
    // The select and the updates share one transaction, so the rows cannot change between them.
    // The path is one entry of a record's sourceDirs, hence the test in memory; a match marks the
    // whole record, with the other paths it may hold.
    store_.write([&] {
        for (const Rule &rule : store_.rules().select(kindFilter(RuleKind::commonDir).equals("uid", uid))) {
            if (rule.sourceDirs.contains(path)) {
                store_.rules().update("\"isDeleted\" = 1", {}, SqlFilter().equals("id", rule.id));
            }
        }
    });
}

void LibraryRepository::removeRecentPathRecord(int64_t id) {
    markDeleted(kindFilter(RuleKind::commonDir).equals("id", id));
}

} // namespace quillmarsh
