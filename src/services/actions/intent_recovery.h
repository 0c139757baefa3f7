#pragma once

#include "data/models/file_intent.h"
#include "data/repositories/execution_task_repository.h"
#include "data/repositories/intent_repository.h"
#include "data/repositories/log_repository.h"
#include "services/actions/extraction_merge.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quillmarsh {

class Store;

// Settles the intents a run cut short (file_intent.h) from what is on disk, before the engine
// first runs. A move or copy whose copy carries the target's name is finished (a move's source
// is removed when it is still there with the same content) and gets its record; a partial copy
// under the temporary name is removed and the source kept; the source and the target both there
// with different content are both kept. An undo is settled the same way and marks its record
// undone; the undo of a copy, a compression or an extraction is finished when it got past its
// point of no return (the copy gone, the original unpacked whole, the folder renamed away, the
// merge's items being taken out) and otherwise left undone. An extraction's unfinished folder is removed; a merge into a folder that was there is
// taken back unless all its steps were done, and a finished extraction gets its record. A
// compression's unfinished archive is removed; one it placed whole gets its record (its source
// removed when the step was to), one placed broken is removed. An extraction's folders made on
// the way to an unfinished folder go when empty. A rename on one volume whose record was stored
// ahead of it keeps that record when it took place and loses it when not; a rename of a scan's
// batch gets its record when the file is under the target name (ScanMoveBatch::settle). After it no intent is
// open.
// Last, the audits of execution tasks a killed run left running are closed.
class IntentRecovery {
public:
    explicit IntentRecovery(Store &store);

    // Settles every open intent and closes the interrupted task audits; answers one line per
    // intent and one for the audits, each also written as a warning.
    QStringList settleOpenIntents();
    // The same, while the program runs, for these intents of finished renames whose records the
    // store refused (ScanMoveBatch::finish), each with the closing of its task's audit in one
    // transaction. Throws while the store cannot be written; the intents it settled stay settled,
    // and one settled already is passed over.
    void settleLeftOpen(const QList<int64_t> &ids);

private:
    QString settle(const FileIntent &intent);
    QString settleMoveOrCopy(const FileIntent &intent);
    // A rename of a scan's batch (ScanMoveBatch::settle).
    QString settleBatchedRename(const FileIntent &intent);
    QString settleUndo(const FileIntent &intent);
    QString settleUndoCopy(const FileIntent &intent);
    QString settleUndoCompress(const FileIntent &intent);
    QString settleUndoExtraction(const FileIntent &intent);
    // Closes the intent of an undo that took place, marking its record undone with the message.
    QString finishUndo(const FileIntent &intent, ActionType type, const QString &message);
    QString settleExtraction(const FileIntent &intent);
    // Takes back the steps of a merge cut short; answers what it did.
    QString rollBackMerge(const FileIntent &intent);
    QString settleCompress(const FileIntent &intent);
    void writeRecord(const FileIntent &intent);
    void writeCompressRecord(const FileIntent &intent, const QString &archive);
    // The record of the intent's operation, closing the intent.
    static OperationLog recordOf(const FileIntent &intent, ActionType type);
    void writeExtractionRecord(const FileIntent &intent, const extraction_merge::Outcome &outcome);

    Store &store_;
    IntentRepository intents_;
    LogRepository logs_;
    ExecutionTaskRepository audits_;
};

} // namespace quillmarsh
