#pragma once

#include "data/models/rule.h"
#include "data/services/store.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillmarsh {

// Owns the one open database of the process: finds the data folder, checks the version marker
// (wiping a store of an outdated layout), opens the store, and offers the library items kept as
// Rule records (protection rules, templates, file type groups, common folders) and the per-user
// clearing. Library saves refuse to replace a record of another owner or a built-in protection rule.
class DatabaseService {
public:
    static constexpr const char *kDatabaseName = "quillmarsh_db";
    static constexpr const char *kDataFileExtension = ".sqlite";
    static constexpr const char *kVersionFileName = "quillmarsh_db.version";
    static constexpr int kSchemaVersion = 5;

    // The program uses instance(); a separate object is for tests that open their own folder.
    DatabaseService();
    ~DatabaseService();
    DatabaseService(const DatabaseService &) = delete;
    DatabaseService &operator=(const DatabaseService &) = delete;
    static DatabaseService &instance();

    // Data folder, version marker (which may wipe the store), then open. Throws on failure, and the
    // store then stays unset.
    void init();
    bool isOpen() const { return store_ != nullptr; }
    // The open store; a state error before init has completed.
    Store &store();
    // The database file inside a data folder.
    static QString databaseFilePath(const QString &folder);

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

    // Deletes every record of the user from all eight collections in one write transaction,
    // then tells the listeners (the scheduler drops its timers, whose rules are gone).
    void clearUserData(const QString &uid);
    using UserDataClearedListener = std::function<void(const QString &uid)>;
    void addUserDataClearedListener(UserDataClearedListener listener);

private:
    static QString _getDatabaseDirectory();
    static void _checkSchemaVersion(const QString &folder);
    static void _migrateDatabase(const QString &folder, int oldVersion);
    static void _deleteDbFiles(const QString &folder);

    QList<Rule> libraryItems(RuleKind kind, const std::optional<QString> &uid);
    void saveLibraryItem(Rule &rule);
    // Marks the matching records deleted, in a write transaction of its own.
    void markDeleted(const SqlFilter &filter);

    std::unique_ptr<Store> store_;
    QList<UserDataClearedListener> userDataClearedListeners_;
};

} // namespace quillmarsh
