#pragma once

#include "data/models/rule.h"
#include "data/services/store/store.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillmarsh {

// Owns the one open database of the process: finds the data folder, checks the version marker
// (wiping a store of an outdated layout), opens the store and clears a user's data. The library
// items kept as Rule records are read and written through LibraryRepository.
class DatabaseService {
public:
    static constexpr const char *kDatabaseName = "quillmarsh_db";
    static constexpr const char *kDataFileExtension = ".sqlite";
    static constexpr const char *kVersionFileName = "quillmarsh_db.version";
    static constexpr int kSchemaVersion = 5;

    // The composition root builds and opens the program's database (instance() hands it out);
    // tests build their own.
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

    // Deletes every record of the user from all eight collections, and the user's count of
    // operation logs, in one write transaction, once the store's background writers have stored
    // what they had under way, then tells the listeners (the scheduler drops its timers, whose
    // rules are gone).
    QCoro::Task<> clearUserData(QString uid);
    // The same for a sign-out that removes the user's data: in the same write the user is marked
    // removed, and the store refuses every later row of that uid (of a run still under way, a late
    // write, the recovery after a crash) until readmitUser.
    QCoro::Task<> removeUserData(QString uid);
    // Lifts that mark, as the user signs in again.
    QCoro::Task<> readmitUser(QString uid);
    using UserDataClearedListener = std::function<void(const QString &uid)>;
    void addUserDataClearedListener(UserDataClearedListener listener);

private:
    static QString _getDatabaseDirectory();
    static void _checkSchemaVersion(const QString &folder);
    static void _migrateDatabase(const QString &folder, int oldVersion);
    static void _deleteDbFiles(const QString &folder);
    QCoro::Task<> clear(QString uid, bool keepOut);

    std::unique_ptr<Store> store_;
    QList<UserDataClearedListener> userDataClearedListeners_;
};

} // namespace quillmarsh
