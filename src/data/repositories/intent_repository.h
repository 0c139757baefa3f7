#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"
#include "data/services/store/store.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <exception>

namespace quillmarsh {

// The open intents of file operations (file_intent.h). A successful operation closes its intent
// in the transaction of its record: a move through LogRepository::addLog with the record's
// `intentId`, an undo through closeUndone. A rename on one volume costs one transaction: its
// record and intent are stored together before it (openWithRecord), and the intent of a rename
// that took place goes with the repository's next write (closeWithNextWrite), or on its own once
// no write came for kIdleClose, so a run cut short leaves at most the intents of its last renames,
// settled from the two paths. A close or withdrawal the store refuses (its disk full, its lock
// held) is tried again through the store's late writes until it goes through, so a running
// program leaves no intent of its own open. Used on the thread that built it, whose event loop
// runs the idle close.
class IntentRepository {
public:
    // How long the intents of finished renames wait for a write before they are closed on their
    // own: renames in quick succession still pay one transaction each, and a file the user moves
    // away after the last one cannot cost that rename its record at the next start.
    static constexpr std::chrono::milliseconds kIdleClose{200};

    explicit IntentRepository(Store &store);
    // Closes the intents still waiting for a write.
    ~IntentRepository();

    IntentRepository(const IntentRepository &) = delete;
    IntentRepository &operator=(const IntentRepository &) = delete;

    // Stamps `createdAt` and stores the intent; answers its id.
    int64_t open(FileIntent &intent);
    // In one transaction: stamps and stores the record of a rename not yet done, and its intent
    // naming the record (`logId`); the record is marked `storedAhead`. Answers the intent's id.
    int64_t openWithRecord(FileIntent &intent, OperationLog &record);
    // The rename of this intent took place: it is removed with the next write, or kIdleClose
    // after the last such call when no write comes.
    void closeWithNextWrite(int64_t id);
    // In one transaction: removes the intent and the record stored ahead of a rename that did not
    // take place.
    void withdraw(int64_t id, int64_t logId);
    // The same, left to the store's late writes while the store refuses it.
    void withdrawOrLater(int64_t id, int64_t logId) noexcept;
    void setPhase(int64_t id, const QString &phase);
    // The phase with what the recovery pass needs of it (FileIntent::detail).
    void setPhase(int64_t id, const QString &phase, const QString &detail);
    // The operation goes on to another target (its first name was taken meanwhile).
    void setTarget(int64_t id, const QString &targetPath);
    // Removes the intent; for an operation that ended without changing anything it must record.
    void close(int64_t id);
    // In one transaction: removes the intent and marks the record undone with the message, as
    // the run log's undo does.
    void closeUndone(int64_t id, int64_t logId, const QString &message);
    // Removes the intents waiting for a write now.
    void closeWaiting();
    // Every open intent, oldest first.
    QList<FileIntent> openIntents();
    // The store it writes to.
    Store &store() const { return store_; }

private:
    // One write transaction that first removes the intents waiting for it.
    template <typename Work> auto write(Work work);
    // closeWaiting for the end: what the store refuses goes to its late writes.
    void closeWaitingOrLater() noexcept;
    // The idle close: one brief try; a store held by another writer now is tried again at the next
    // idle close, one that fails otherwise leaves it to the late writes.
    void closeIdle() noexcept;
    // Leaves the removal of the intents to the store's late writes, after a failed close.
    void closeLater(QList<int64_t> ids, const std::exception &error) noexcept;
    static void removeIntents(Store &store, const QList<int64_t> &ids);
    static void removeIntentsInTransaction(Store &store, const QList<int64_t> &ids);
    static void removeWithRecord(Store &store, int64_t id, int64_t logId);

    Store &store_;
    QList<int64_t> waiting_;
    QTimer idleClose_;
};

} // namespace quillmarsh
