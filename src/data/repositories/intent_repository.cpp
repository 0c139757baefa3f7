/*
 * Stores an intent before a rename and removes it once the rename is settled. The intents of
 * finished renames are not removed at once: their ids gather in waiting_ and leave with the next
 * write, when the idle timer fires, or on destruction, so that renames in quick succession need no
 * extra transaction for closing. Removals that fail on the timer or on destruction go to the
 * store's late writes.
 */
#include "data/repositories/intent_repository.h"

#include "data/repositories/execution_task_repository.h"

#include "core/app_logger.h"
#include "core/error_text.h"

#include <utility>

namespace quillmarsh {

namespace {

SqlFilter byId(int64_t id) {
    return SqlFilter().equals("id", id);
}

} // namespace

IntentRepository::IntentRepository(Store &store) : store_(store) {
    // Single shot: it fires once after the last restart, not at intervals.
    idleClose_.setSingleShot(true);
    idleClose_.setInterval(kIdleClose);
    idleClose_.callOnTimeout([this] { closeIdle(); });
}

// A destructor must not throw, hence the variant that turns a failure into a late write.
IntentRepository::~IntentRepository() {
    closeWaitingOrLater();
}

void IntentRepository::closeWaitingOrLater() noexcept {
    try {
        closeWaiting();
    } catch (const std::exception &error) {
        // The failed write has put the ids back into waiting_; taking them out again hands them
        // over exactly once.
        closeLater(std::exchange(waiting_, {}), error);
    }
}

void IntentRepository::closeLater(QList<int64_t> ids, const std::exception &error) noexcept {
    // Tried again while the program runs; what is still open at its end is settled from the disk
    // at the next start.
    AppLogger::debug(QStringLiteral("IntentRepository"),
                     QStringLiteral("Intents of finished renames closed later: ") + errorText(error));
    // Captures the store and not this, because the repository may be gone by the time the late
    // write runs.
    store_.lateWrites().add([&store = store_, ids = std::move(ids)] { removeIntents(store, ids); });
}

void IntentRepository::closeIdle() noexcept {
    const QList<int64_t> closing = std::exchange(waiting_, {});
    try {
        if (store_.writeIfFree([&] { removeIntentsInTransaction(store_, closing); })) {
            return;
        }
        // The batch journal's commit (or another program) holds the store now: not worth a wait.
        waiting_ = closing + waiting_;
        idleClose_.start();
    } catch (const std::exception &error) {
        closeLater(closing, error);
    }
}

void IntentRepository::removeIntents(Store &store, const QList<int64_t> &ids) {
    store.write([&] { removeIntentsInTransaction(store, ids); });
}

void IntentRepository::removeIntentsInTransaction(Store &store, const QList<int64_t> &ids) {
    // An id whose intent is already gone matches no row, so a repeated removal does no harm.
    for (const int64_t id : ids) {
        store.fileIntents().removeWhere(byId(id));
    }
}

void IntentRepository::removeWithRecord(Store &store, int64_t id, int64_t logId) {
    store.fileIntents().removeWhere(byId(id));
    // The record must be read before it is deleted, since its task id tells which audit has to
    // drop it.
    if (const std::optional<OperationLog> record = store.operationLogs().get(logId)) {
        ExecutionTaskRepository(store).removeFromTask(*record);
    }
    store.operationLogs().removeWhere(byId(logId));
}

// Runs the work in one transaction that first removes the waiting intents. With 3 and 5 waiting,
// opening a new intent deletes both and inserts the new one together. If anything throws, the
// deletions are undone as well, so 3 and 5 return to the front of the list.
template <typename Work> auto IntentRepository::write(Work work) {
    const QList<int64_t> closing = std::exchange(waiting_, {});
    try {
        return store_.write([&] {
            removeIntentsInTransaction(store_, closing);
            return work();
        });
    } catch (...) {
        // Nothing was written: they still wait, for the next write or the idle close.
        waiting_ = closing + waiting_;
        if (!waiting_.isEmpty()) {
            idleClose_.start();
        }
        throw;
    }
}

int64_t IntentRepository::open(FileIntent &intent) {
    return write([&] {
        intent.createdAt = DateTime::now();
        return store_.fileIntents().put(intent);
    });
}

int64_t IntentRepository::openWithRecord(FileIntent &intent, OperationLog &record) {
    return write([&] {
        record.timestamp = DateTime::now();
        // The record goes first because both the task's audit and the intent need its id. If the
        // write throws, the id set here refers to nothing stored.
        record.id = store_.operationLogs().put(record);
        ExecutionTaskRepository(store_).addToTask(record);
        record.storedAhead = true;
        intent.logId = record.id;
        intent.createdAt = record.timestamp;
        return store_.fileIntents().put(intent);
    });
}

// Writes nothing: until the next write the intent is still in the table although its rename is
// done.
void IntentRepository::closeWithNextWrite(int64_t id) {
    waiting_.append(id);
    // Started again by each rename, so a busy run leaves the closing to its own next write.
    idleClose_.start();
}

void IntentRepository::withdraw(int64_t id, int64_t logId) {
    write([&] { removeWithRecord(store_, id, logId); });
}

void IntentRepository::withdrawOrLater(int64_t id, int64_t logId) noexcept {
    try {
        withdraw(id, logId);
    } catch (const std::exception &error) {
        AppLogger::debug(QStringLiteral("IntentRepository"),
                         QStringLiteral("Record of a rename not made withdrawn later: ") + errorText(error));
        // Both rows are named by id and the store is captured directly, so the late write depends
        // on neither this repository nor the caller's objects.
        store_.lateWrites().add([&store = store_, id, logId] {
            store.write([&] { removeWithRecord(store, id, logId); });
        });
    }
}

void IntentRepository::setPhase(int64_t id, const QString &phase) {
    write([&] { store_.fileIntents().update("\"phase\" = ?", {phase}, byId(id)); });
}

// Replaces the detail as well; the overload without one leaves the stored detail alone.
void IntentRepository::setPhase(int64_t id, const QString &phase, const QString &detail) {
    write([&] { store_.fileIntents().update("\"phase\" = ?, \"detail\" = ?", {phase, detail}, byId(id)); });
}

void IntentRepository::setTarget(int64_t id, const QString &targetPath) {
    write([&] { store_.fileIntents().update("\"targetPath\" = ?", {targetPath}, byId(id)); });
}

void IntentRepository::close(int64_t id) {
    write([&] { store_.fileIntents().removeWhere(byId(id)); });
}

void IntentRepository::closeUndone(int64_t id, int64_t logId, const QString &message) {
    // The intent goes and the record stays, marked as undone with a new message and time. In one
    // transaction, so the intent cannot vanish while the record still shows the rename as
    // standing.
    write([&] {
        store_.fileIntents().removeWhere(byId(id));
        store_.operationLogs().update("\"undone\" = 1, \"message\" = ?, \"timestamp\" = ?",
                                      {message, DateTime::now().utcMicros()}, byId(logId));
    });
}

void IntentRepository::closeWaiting() {
    if (!waiting_.isEmpty()) {
        // The empty work leaves just the removals that write() adds itself.
        write([] {});
    }
}

QList<FileIntent> IntentRepository::openIntents() {
    // Intents whose ids are still in waiting_ are included, as their rows have not been removed
    // yet.
    return store_.fileIntents().select(SqlFilter().orderBy("\"id\""));
}

} // namespace quillmarsh
