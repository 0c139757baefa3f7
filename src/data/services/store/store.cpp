/*
 * Prepares the database file, its schema and the callbacks SQLite makes into the store. The first
 * connection creates the tables from the record codecs in one transaction; further connections
 * share the file and the write gate and skip that step. A write to the rule table sets a flag,
 * which the commit hook turns into calls of the listeners and a rollback clears. Coroutines wait
 * for their write turn without blocking the event loop, and can wait for background writers to
 * settle.
 */
#include "data/services/store/store.h"

#include "data/services/store/database_error.h"
#include "data/services/store/operation_log_counts.h"
#include "data/services/store/removed_owners.h"

#include <qcoro/qcorofuture.h>

#include <sqlite3.h>

#include <cstring>
#include <set>

namespace quillmarsh {

namespace {

// The SQL function behind text searches: 1 when the first argument contains the second, else 0.
// NULL on either side gives 0 rather than NULL, so a negated search still matches rows without
// text.
void containsIgnoringCase(sqlite3_context *context, int, sqlite3_value **args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    auto text = [](sqlite3_value *v) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    };
    // The needle is the same for every row of a query: convert it once.
    auto *needle = static_cast<QString *>(sqlite3_get_auxdata(context, 1));
    if (!needle) {
        needle = new QString(text(args[1]));
        sqlite3_set_auxdata(context, 1, needle, [](void *p) { delete static_cast<QString *>(p); });
        // From the call above SQLite owns the string and may delete it at once, as when memory
        // runs out, so the pointer is read back instead of being trusted.
        needle = static_cast<QString *>(sqlite3_get_auxdata(context, 1));
        if (!needle) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    sqlite3_result_int(context, text(args[0]).contains(*needle, Qt::CaseInsensitive) ? 1 : 0);
}

std::set<std::string> existingColumns(SqliteConnection &db, const char *table) {
    auto stmt = db.prepare(std::string("SELECT name FROM pragma_table_info('") + table + "')");
    std::set<std::string> names;
    while (stmt.step()) {
        // The name is copied because the view into SQLite's memory does not outlive the next step.
        names.insert(std::string(stmt.columnUtf8(0)));
    }
    return names;
}

// Creates the table of one collection, adds columns that an older file lacks (their values then
// read back as the record's defaults) and creates the indexes.
template <typename R> void createCollection(SqliteConnection &db) {
    using Codec = storage::RecordCodec<R>;
    const std::string table = std::string("\"") + Codec::table + "\"";
    // AUTOINCREMENT keeps the id of a deleted row from being given to a later one. Each field
    // below adds its own leading comma, so the list needs no trimming.
    std::string columns = "\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";
    std::apply(
        [&](const auto &...f) {
            ((columns += std::string(", \"") + f.name + "\" " +
                         storage::columnType<std::remove_cvref_t<decltype(std::declval<R>().*(f.member))>>()),
             ...);
        },
        Codec::fields);
    db.exec("CREATE TABLE IF NOT EXISTS " + table + " (" + columns + ")");

    // CREATE TABLE IF NOT EXISTS leaves an older table as it is, so its columns are compared one
    // by one. On a new file all are present and no ALTER runs.
    const std::set<std::string> present = existingColumns(db, Codec::table);
    std::apply(
        [&](const auto &...f) {
            ((present.count(f.name)
                  ? void()
                  : db.exec(
                        "ALTER TABLE " + table + " ADD COLUMN \"" + f.name + "\" " +
                        storage::columnType<std::remove_cvref_t<decltype(std::declval<R>().*(f.member))>>())),
             ...);
        },
        Codec::fields);

    // Dropping comes before creating, so a name in both lists is built anew from its current
    // definition, which IF NOT EXISTS alone would not do. A codec without the list compiles to no
    // code here.
    if constexpr (requires { Codec::retiredIndexes; }) {
        for (const char *retired : Codec::retiredIndexes) {
            db.exec(std::string("DROP INDEX IF EXISTS \"") + retired + "\"");
        }
    }
    // Indexes come after the added columns because they may name them.
    for (const storage::StoreIndex &index : Codec::indexes) {
        db.exec(std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS \"" +
                index.name + "\" ON " + table + " (" + index.columns + ")");
    }
}

} // namespace

// The delegated constructor has finished when the body runs, so the schema is written with the
// connection's settings in force, and the destructor still removes the hooks if createTables()
// throws.
Store::Store(const QString &filePath) : Store(filePath, std::make_shared<WriteGate>(), TablesMade{}) {
    createTables();
}

Store::Store(const QString &filePath, std::shared_ptr<WriteGate> writeGate, TablesMade)
    : db_(filePath), filePath_(filePath), checkpointer_(db_.handle(), filePath, writeGate) {
    db_.shareWriteGate(std::move(writeGate));
    db_.setBusyTimeout(kBusyTimeout);
    db_.exec("PRAGMA journal_mode=WAL");
    // After a crash of the operating system the last commits may be lost; the file stays intact.
    db_.exec("PRAGMA synchronous=NORMAL");
    // Statement journals and sorts stay in memory instead of temporary files on the disk.
    db_.exec("PRAGMA temp_store=MEMORY");
    auto pageSize = db_.prepare("PRAGMA page_size");
    pageSize.step();
    // The limit is counted in pages: 1 GiB with pages of 4096 bytes would be 262144. SQLite does
    // not keep it in the file, so each connection sets it.
    db_.exec("PRAGMA max_page_count=" + std::to_string(kMaxSizeBytes / pageSize.columnInt64(0)));
    const int rc = sqlite3_create_function_v2(db_.handle(), kContainsIgnoringCase, 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              containsIgnoringCase, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw DatabaseError(std::string("SQLite cannot register a function: ") + sqlite3_errstr(rc));
    }
    watchRuleWrites();
}

std::unique_ptr<Store> Store::anotherConnection() const {
    // Passing on the same gate makes the write transactions of both connections take turns within
    // the process.
    return std::unique_ptr<Store>(new Store(filePath_, db_.writeGate(), TablesMade{}));
}

// Each round makes one short try for the gate and then suspends, which leaves the event loop free
// to run. The deadline is looked at only after a failed try.
QCoro::Task<WriteTurn> Store::awaitWriteTurn() {
    const std::shared_ptr<WriteGate> &gate = db_.writeGate();
    const QDeadlineTimer deadline(SqliteTransaction::kEventLoopLockWait);
    const WriteGate::Ahead ahead(gate.get());
    for (;;) {
        GatePause pause(gate.get(), SqliteTransaction::kLockPause);
        if (gate->reserve(SqliteTransaction::kLockTry)) {
            break;
        }
        if (deadline.hasExpired()) {
            SqliteTransaction::throwBusy(db_);
        }
        QCoro::Task<void> pausing = pause.elapsed();
        co_await pausing;
    }
    co_return WriteTurn(gate);
}

void Store::createTables() {
    // A failure part-way rolls the whole schema back, so no half-made set of tables stays in the
    // file.
    SqliteTransaction schema(db_);
    createCollection<Rule>(db_);
    createCollection<OperationLog>(db_);
    storage::createOperationLogCounts(db_);
    createCollection<PendingExecutionTask>(db_);
    createCollection<TaskAudit>(db_);
    createCollection<TaskRollbackAttempt>(db_);
    createCollection<RetryTask>(db_);
    createCollection<FileSnapshot>(db_);
    createCollection<ActivityRecord>(db_);
    createCollection<FileIntent>(db_);
    // Has to follow the tables its triggers name, so a new collection goes above it.
    storage::createRemovedOwners(db_);
    schema.commit();
}

// While the object lives, commits on this connection are synced to the disk. SQLite refuses to
// change this setting inside a transaction, so create it before one begins.
Store::SyncedCommits::SyncedCommits(SqliteConnection &db) : db_(db) {
    db_.exec("PRAGMA synchronous=FULL");
}

Store::SyncedCommits::~SyncedCommits() {
    try {
        db_.exec("PRAGMA synchronous=NORMAL");
    } catch (const std::exception &) {
        // Left synced: slower, never less safe.
    }
}

// The hooks are removed while the store is still whole; a callback made as the members go would
// reach a partly destroyed object.
Store::~Store() {
    sqlite3_wal_hook(db_.handle(), nullptr, nullptr);
    sqlite3_update_hook(db_.handle(), nullptr, nullptr);
    sqlite3_commit_hook(db_.handle(), nullptr, nullptr);
    sqlite3_rollback_hook(db_.handle(), nullptr, nullptr);
}

LateWrites &Store::lateWrites() {
    if (!lateWrites_) {
        lateWrites_ = std::make_unique<LateWrites>();
    }
    return *lateWrites_;
}

void Store::addRuleWriteListener(RuleWriteListener listener) {
    ruleWriteListeners_.append(std::move(listener));
}

int Store::addBackgroundWriter(BackgroundWriter settleNow) {
    // The counter only goes up, so a removed writer's key is not given out again and cannot remove
    // a later writer.
    backgroundWriters_.emplace(++nextBackgroundWriter_, std::move(settleNow));
    return nextBackgroundWriter_;
}

void Store::removeBackgroundWriter(int key) {
    backgroundWriters_.erase(key);
}

QCoro::Task<> Store::settleBackgroundWriters() {
    // The keys are copied because writers may be added or removed while this coroutine is
    // suspended, which could invalidate an iterator into the map.
    QList<int> keys;
    for (const auto &[key, settleNow] : backgroundWriters_) {
        keys.append(key);
    }
    for (const int key : std::as_const(keys)) {
        // The second round picks up writes that began while those of the first were awaited. The
        // writer is looked up anew each time, as it may be gone by then.
        for (int round = 0; round < 2; ++round) {
            const auto writer = backgroundWriters_.find(key);
            if (writer == backgroundWriters_.end()) {
                break;
            }
            const QList<QFuture<void>> underWay = writer->second();
            for (const QFuture<void> &write : underWay) {
                co_await write;
            }
        }
    }
}

void Store::watchRuleWrites() {
    // Runs once for each changed row, so it only sets a flag: a transaction that changes 100 rules
    // calls each listener once, at its commit.
    sqlite3_update_hook(
        db_.handle(),
        [](void *self, int, const char *, const char *table, sqlite3_int64) {
            if (std::strcmp(table, storage::RecordCodec<Rule>::table) == 0) {
                static_cast<Store *>(self)->rulesWritten_ = true;
            }
        },
        this);
    // Runs while the commit is still under way, so a listener must not use this connection, and
    // other connections do not see the new rules yet.
    sqlite3_commit_hook(
        db_.handle(),
        [](void *self) {
            auto *store = static_cast<Store *>(self);
            if (store->rulesWritten_) {
                store->rulesWritten_ = false;
                for (const RuleWriteListener &listener : std::as_const(store->ruleWriteListeners_)) {
                    listener();
                }
            }
            // Zero lets the commit go on; any other value would turn it into a rollback.
            return 0;
        },
        this);
    // Without this, a rule write that was rolled back would make the next commit call the
    // listeners, even one that touched no rule.
    sqlite3_rollback_hook(
        db_.handle(), [](void *self) { static_cast<Store *>(self)->rulesWritten_ = false; }, this);
}

} // namespace quillmarsh
