#pragma once

#include "data/models/file_intent.h"
#include "data/services/store/store.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace quillmarsh {

// The open intents of file operations (file_intent.h). A successful operation closes its intent
// in the transaction of its record: a move through LogRepository::addLog with the record's
// `intentId`, an undo through closeUndone.
class IntentRepository {
public:
    explicit IntentRepository(Store &store) : store_(store) {}

    // Stamps `createdAt` and stores the intent; answers its id.
    int64_t open(FileIntent &intent);
    void setPhase(int64_t id, const QString &phase);
    // The phase with what the recovery pass needs of it (FileIntent::detail).
    void setPhase(int64_t id, const QString &phase, const QString &detail);
    // Removes the intent; for an operation that ended without changing anything it must record.
    void close(int64_t id);
    // In one transaction: removes the intent and marks the record undone with the message, as
    // the run log's undo does.
    void closeUndone(int64_t id, int64_t logId, const QString &message);
    // Every open intent, oldest first.
    QList<FileIntent> openIntents();

private:
    Store &store_;
};

} // namespace quillmarsh
