#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"

#include <QList>

#include <functional>

namespace quillmarsh {

class Store;

// The journal of a scan's batched renames, one transaction per batch: the records of the renames
// made since the last one (each removing its intent, as LogRepository::addLog does) and the
// intents of the renames about to be made; the ids are written back into both. A transaction
// that opens intents is synced, so they are on the disk before their renames; records alone wait
// for a checkpoint like any other write, their intents standing for them until then.
class BatchJournal {
public:
    // What must be stored in the same transaction, written through the journal's store.
    using Alongside = std::function<void(Store &)>;

    explicit BatchJournal(Store &store) : store_(store) {}

    // All of it is stored, or nothing when it throws (the ids written back then mean nothing).
    void write(QList<FileIntent> &opening, QList<OperationLog> &settling, const Alongside &alongside);

private:
    Store &store_;
};

} // namespace quillmarsh
