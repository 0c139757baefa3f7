/*
 * Decides whether the data on disk can be kept, opens the store and later clears single users from
 * it. init() finds the folder, compares the marker with the schema version, wipes an older store,
 * writes the new marker and only then builds the Store. Until that has run through, store()
 * throws, and with it every user operation. Clearing and removing share one coroutine, which waits
 * for background writers, deletes in a single write and then calls the listeners.
 */
#include "data/services/database_service.h"

#include "core/app_logger.h"
#include "core/service_slot.h"
#include "core/state_error.h"
#include "data/services/store/database_error.h"
#include "data/services/store/operation_log_counts.h"
#include "data/services/store/removed_owners.h"
#include "platform/data_folder.h"
#include "platform/documents_folder.h"
#include "platform/path_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("DatabaseService");

// Names the wipe removes: the data file, every file SQLite keeps beside it and a lock file,
// by exact name, so that nothing else in the folder (a user's copy of the store) goes with them.
bool isStoreFile(const QString &name) {
    const QString dataFile =
        QLatin1String(DatabaseService::kDatabaseName) + QLatin1String(DatabaseService::kDataFileExtension);
    // The empty suffix stands for the data file itself. "quillmarsh_db.sqlite-wal" matches, while
    // "quillmarsh_db.sqlite.bak" does not.
    for (const char *suffix : {"", "-wal", "-shm", "-journal", ".lock"}) {
        if (name == dataFile + QLatin1String(suffix)) {
            return true;
        }
    }
    return false;
}

bool isMarkerFile(const QString &name) {
    return name == QLatin1String(DatabaseService::kDatabaseName) + QLatin1String(".version");
}

// Gives 0 for a missing marker and for one whose text is no whole number; a marker that exists but
// cannot be opened throws instead.
int readMarker(const QString &path) {
    QFile file(path);
    if (!file.exists()) {
        return 0;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw DatabaseError(
            QStringLiteral("Cannot read the version marker %1: %2").arg(path, file.errorString()));
    }
    bool ok = false;
    const int version = QString::fromUtf8(file.readAll()).trimmed().toInt(&ok);
    return ok ? version : 0;
}

// QSaveFile writes to a temporary file and replaces the marker in commit(), so a failure part-way
// leaves the old marker as it was.
void writeMarker(const QString &path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray::number(DatabaseService::kSchemaVersion)) < 0 || !file.commit()) {
        throw DatabaseError(
            QStringLiteral("Cannot write the version marker %1: %2").arg(path, file.errorString()));
    }
}

} // namespace

DatabaseService::DatabaseService() = default;
DatabaseService::~DatabaseService() = default;

DatabaseService &DatabaseService::instance() {
    return ServiceSlot<DatabaseService>::get("DatabaseService");
}

QString DatabaseService::databaseFilePath(const QString &folder) {
    return path_rules::join(folder, QLatin1String(kDatabaseName) + QLatin1String(kDataFileExtension));
}

// The marker check has to precede the Store, because it may delete the very files the Store opens.
void DatabaseService::init() {
    const QString folder = _getDatabaseDirectory();
    _checkSchemaVersion(folder);
    store_ = std::make_unique<Store>(databaseFilePath(folder));
}

// The reference holds only as long as this service keeps the same Store; another init() would
// replace it.
Store &DatabaseService::store() {
    if (!store_) {
        throw StateError(QStringLiteral("DatabaseService.store is not set: the database is not open until "
                                        "DatabaseService::init has completed"));
    }
    return *store_;
}

QString DatabaseService::_getDatabaseDirectory() {
    const QString folder = platform::appDataFolder();
    if (folder.isEmpty()) {
        // No per-user data folder at all: the documents folder, used as it is.
        const QString documents = platform::documentsFolder();
        if (documents.isEmpty()) {
            throw DatabaseError(
                QStringLiteral("No folder for the database: neither a data folder nor a documents "
                               "folder is known"));
        }
        return documents;
    }
    // mkpath() also succeeds when the folder already exists, so this runs on every start.
    if (!QDir().mkpath(folder)) {
        throw DatabaseError(QStringLiteral("Cannot create the data folder %1").arg(folder));
    }
    return folder;
}

void DatabaseService::_checkSchemaVersion(const QString &folder) {
    const QString marker = path_rules::join(folder, QLatin1String(kVersionFileName));
    const int version = readMarker(marker);
    // A higher marker stops here too: 6 against a schema version of 5 leaves both the store and
    // the marker untouched.
    if (version >= kSchemaVersion) {
        return;
    }
    AppLogger::debug(kTag,
                     QStringLiteral("🔄 检测到 Schema 版本升级: %1 -> %2").arg(version).arg(kSchemaVersion));
    // With schema version 5, markers 1 to 4 lead to a wipe. A 0 means no version is known, so
    // nothing is deleted and only the marker is written.
    if (version >= 1) {
        _migrateDatabase(folder, version);
    }
    // Comes after the wipe, so an exception there leaves the version unrecorded. If the program
    // stops between the wipe and this write, the next start reads 0, finds no old store files and
    // just writes the marker.
    writeMarker(marker);
    AppLogger::debug(kTag, QStringLiteral("✅ Schema 迁移完成: %1").arg(kSchemaVersion));
}

// Each older version takes the same route, a full wipe; oldVersion serves the log only.
void DatabaseService::_migrateDatabase(const QString &folder, int oldVersion) {
    AppLogger::debug(kTag,
                     QStringLiteral("📦 开始数据库迁移: v%1 -> v%2").arg(oldVersion).arg(kSchemaVersion));
    AppLogger::debug(kTag, QStringLiteral("⚠️ 检测到 v4->v5 的破坏性升级，清空旧数据"));
    _deleteDbFiles(folder);
}

void DatabaseService::_deleteDbFiles(const QString &folder) {
    QDir dir(folder);
    if (!dir.exists()) {
        return;
    }
    // An unreadable folder would list as empty and so pass for a finished wipe.
    if (!dir.isReadable()) {
        throw DatabaseError(QStringLiteral("Cannot list the data folder %1").arg(folder));
    }
    // A store file left behind would be opened as current once the new marker is written: the
    // marker goes only after every store file has gone, so a failed wipe is retried next start.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList left;
    for (const QFileInfo &entry : entries) {
        // Failures are collected instead of thrown at once, so the other files still go and the
        // error names all that stayed.
        if (isStoreFile(entry.fileName()) && !QFile::remove(entry.absoluteFilePath())) {
            left.append(entry.fileName());
        }
    }
    if (!left.isEmpty()) {
        throw DatabaseError(QStringLiteral("Cannot remove the outdated database files in %1: %2")
                                .arg(folder, left.join(QStringLiteral(", "))));
    }
    for (const QFileInfo &entry : entries) {
        if (isMarkerFile(entry.fileName())) {
            // The result can be ignored, since _checkSchemaVersion writes a new marker right after
            // the wipe.
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

QCoro::Task<> DatabaseService::clearUserData(QString uid) {
    return clear(std::move(uid), false);
}

QCoro::Task<> DatabaseService::removeUserData(QString uid) {
    return clear(std::move(uid), true);
}

QCoro::Task<> DatabaseService::readmitUser(QString uid) {
    Store &s = store();
    // The lambda holds references to locals and parameters of this coroutine. They stay valid
    // because the coroutine frame lives on while the write is awaited.
    co_await s.awaitedWrite([&] { storage::readmit(s.connection(), uid); });
}

// Takes uid by value so that the coroutine frame owns it across both suspensions; a reference to
// the caller's string could dangle by the time the write runs.
QCoro::Task<> DatabaseService::clear(QString uid, bool keepOut) {
    Store &s = store();
    // The records a scan's batches have under way are stored first, and cleared with the rest.
    co_await s.settleBackgroundWriters();
    const SqlFilter owner = SqlFilter().equals("uid", uid);
    // One filter serves all eight collections, and one write covers them, so a user is not left
    // with some collections cleared and others not. A new collection with a uid needs its own line
    // here.
    co_await s.awaitedWrite([&] {
        s.rules().removeWhere(owner);
        s.operationLogs().removeWhere(owner);
        s.retryTasks().removeWhere(owner);
        s.fileSnapshots().removeWhere(owner);
        s.activityRecords().removeWhere(owner);
        s.pendingExecutionTasks().removeWhere(owner);
        s.taskAudits().removeWhere(owner);
        s.taskRollbackAttempts().removeWhere(owner);
        storage::removeOperationLogCountsOf(s.connection(), uid);
        // Marking in the same write leaves no gap between the deletion and the refusal in which a
        // late row could slip in.
        if (keepOut) {
            storage::markRemoved(s.connection(), uid);
        }
    });
    // Reached only after the write has succeeded, so listeners find the records gone; when the
    // write throws, none is called.
    for (const UserDataClearedListener &listener : userDataClearedListeners_) {
        listener(uid);
    }
}

// Listeners run in the order they were added and cannot be taken off again, so whatever one
// captures must live as long as this service may clear data.
void DatabaseService::addUserDataClearedListener(UserDataClearedListener listener) {
    userDataClearedListeners_.append(std::move(listener));
}

} // namespace quillmarsh
