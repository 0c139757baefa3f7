#pragma once

#include "data/models/file_intent.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "services/actions/extraction_merge.h"

#include <QString>
#include <QStringList>

namespace quillmarsh {

class Store;

// Settles the intents a run cut short (file_intent.h) from what is on disk, before the engine
// first runs. A move or copy whose copy carries the target's name is finished (a move's source
// is removed when it is still there with the same content) and gets its record; a partial copy
// under the temporary name is removed and the source kept; the source and the target both there
// with different content are both kept. An undo is settled the same way and marks its record
// undone. An extraction's unfinished folder is removed; a merge into a folder that was there is
// taken back unless all its steps were done, and a finished extraction gets its record. A
// compression's unfinished archive is removed. After it no intent is open.
class IntentRecovery {
public:
    explicit IntentRecovery(Store &store);

    // Settles every open intent; answers one line per intent, each also written as a warning.
    QStringList settleOpenIntents();

private:
    QString settle(const FileIntent &intent);
    QString settleMoveOrCopy(const FileIntent &intent);
    QString settleUndo(const FileIntent &intent);
    QString settleExtraction(const FileIntent &intent);
    // Takes back the steps of a merge cut short; answers what it did.
    QString rollBackMerge(const FileIntent &intent);
    QString settleCompress(const FileIntent &intent);
    void writeRecord(const FileIntent &intent);
    void writeExtractionRecord(const FileIntent &intent, const extraction_merge::Outcome &outcome);

    IntentRepository intents_;
    LogRepository logs_;
};

} // namespace quillmarsh
