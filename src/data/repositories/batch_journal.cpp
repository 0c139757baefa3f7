/*
 * Stores the records of finished renames and the intents of coming ones in a single transaction.
 */
#include "data/repositories/batch_journal.h"

#include "data/repositories/log_repository.h"
#include "data/services/store/store.h"

namespace quillmarsh {

void BatchJournal::write(QList<FileIntent> &opening, QList<OperationLog> &settling,
                         const Alongside &alongside) {
    const auto work = [&] {
        LogRepository logs(store_);
        for (OperationLog &record : settling) {
            logs.addLogInTransaction(record);
        }
        const DateTime now = DateTime::now();
        for (FileIntent &intent : opening) {
            intent.createdAt = now;
            store_.fileIntents().put(intent);
        }
        // Runs last, so it can read the records and intents just written; when it throws, they are
        // undone with it.
        if (alongside) {
            alongside(store_);
        }
    };
    if (opening.isEmpty()) {
        store_.write(work);
    } else {
        store_.syncedWrite(work);
    }
}

} // namespace quillmarsh
