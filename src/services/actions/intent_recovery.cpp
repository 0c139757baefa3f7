/*
 * Settles file operations that were cut short: it compares what an open intent says with what is
 * on disk, then either finishes and records the operation or clears its leftovers and closes the
 * intent. Both entry points lead to settle, which picks a handler by kind; settleOpenIntents keeps
 * an intent open when that fails, while settleLeftOpen lets the error pass. Handlers change files
 * first and the store last, so an intent interrupted between the two can be settled again. Where a
 * handler writes a record it does not close the intent itself: the record carries the intent's id.
 */
#include "services/actions/intent_recovery.h"

#include "core/app_logger.h"
#include "core/bounded_json.h"
#include "core/error_text.h"
#include "platform/file_removal.h"
#include "platform/folder_listing.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "platform/zip_reader.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/extraction_merge.h"
#include "services/actions/move_handler_mixin.h"
#include "services/actions/permanent_delete.h"
#include "services/actions/scan_move_batch.h"
#include "services/actions/unzip_handler_mixin.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "IntentRecovery";
constexpr qint64 kCompareChunk = 1 << 20;

// A file, folder or link by that name; a link is never followed.
bool exists(const QString &path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // QFileInfo::exists follows a link and is false when its target is gone, so isSymLink is asked
    // as well to count a dangling link.
    return info.exists() || info.isSymLink();
}

// Sizes are compared before any content, so files of different length cost no reading. Anything
// that cannot be opened as a file, a folder included, counts as different, which makes
// settleTransfer keep both sides. Two empty files are equal without a round of the loop.
bool sameContent(const QString &a, const QString &b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size()) {
        return false;
    }
    while (!first.atEnd()) {
        if (first.read(kCompareChunk) != second.read(kCompareChunk)) {
            return false;
        }
    }
    return true;
}

// The partial copy goes while its source is there; without the source it is the only copy and
// takes the target's name when that is free. Answers whether the target now exists.
bool settleTemporary(const FileIntent &intent, const QString &from) {
    // An intent without a temporary path also ends here, since exists is false for an empty path;
    // the target alone then decides.
    if (!exists(intent.temporaryPath)) {
        return exists(intent.targetPath);
    }
    if (exists(from)) {
        deleteForGood(intent.temporaryPath);
        return exists(intent.targetPath);
    }
    if (!exists(intent.targetPath)) {
        platform::NoReplaceRename::rename(intent.temporaryPath, intent.targetPath);
    }
    return true;
}

// Where a move, copy or undo that was cut short stands once its temporary copy is settled.
enum class Transfer { notDone, neitherFound, bothDiffer, finished };

// Settles the temporary copy first, because that may still create the target, and only then looks
// at both names. Only a source: notDone. Neither: neitherFound. Both with different content:
// bothDiffer, nothing removed. Only a target, or both with equal content: finished.
Transfer settleTransfer(const FileIntent &intent, bool removeSource) {
    const bool placed = settleTemporary(intent, intent.sourcePath);
    const bool sourceThere = exists(intent.sourcePath);
    if (!placed) {
        return sourceThere ? Transfer::notDone : Transfer::neitherFound;
    }
    // With the source gone there is nothing to compare with, so the target is accepted as it is.
    if (sourceThere && !sameContent(intent.sourcePath, intent.targetPath)) {
        return Transfer::bothDiffer;
    }
    // Reached only when the target holds the same content, so the source is a spare. A copy passes
    // false and keeps it.
    if (removeSource && sourceThere) {
        platform::removeFile(intent.sourcePath);
    }
    return Transfer::finished;
}

QString textOf(Transfer settled) {
    switch (settled) {
    case Transfer::notDone:
        return QStringLiteral("not done, source kept");
    case Transfer::neitherFound:
        return QStringLiteral("neither file found");
    case Transfer::bothDiffer:
        return QStringLiteral("source and target differ, both kept");
    case Transfer::finished:
        break;
    }
    return QStringLiteral("finished");
}

// The temporary archive and the files the zip library writes beside it, named after it;
// answers how many went.
int removeUnfinishedArchive(const QString &temporary) {
    const QString folder = path_rules::parent(temporary);
    const QString prefix = path_rules::baseName(temporary);
    int removed = 0;
    // An empty prefix would match every entry of the folder, so an empty path must not get to the
    // loop.
    if (!temporary.isEmpty() && QFileInfo(folder).isDir()) {
        for (const platform::FolderEntry &entry : platform::listFolder(folder)) {
            if (entry.name.startsWith(prefix)) {
                deleteForGood(entry.path);
                ++removed;
            }
        }
    }
    return removed;
}

// A zip archive whose directory and entries agree, read in place.
bool isReadableZip(const QString &path) {
    QFile file(path);
    // An empty file cannot be mapped and is no archive, so it is turned away before the mapping.
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) {
        return false;
    }
    const uchar *mapped = file.map(0, file.size());
    if (!mapped) {
        return false;
    }
    try {
        // fromRawData does not copy: the reader works on the mapped memory, which is valid only
        // while file lives. file is declared first and so outlives the reader. Building the reader
        // is the whole test; an exception from it means the archive is not readable.
        const platform::ZipReader reader(
            QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), static_cast<qsizetype>(file.size())));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

QString describe(const FileIntent &intent) {
    return intent.kind + QStringLiteral(" (") + intent.phase + QStringLiteral(") ") + intent.sourcePath +
           QStringLiteral(" → ") + intent.targetPath;
}

} // namespace

IntentRecovery::IntentRecovery(Store &store) : store_(store), intents_(store), logs_(store), audits_(store) {}

void IntentRecovery::settleLeftOpen(const QList<int64_t> &ids) {
    for (const FileIntent &intent : intents_.openIntents()) {
        if (!ids.contains(intent.id)) {
            continue;
        }
        // Settling and closing the task's audit share one write. The audit comes second, so that a
        // record written by settle is stored before its task is closed.
        const QString line = store_.write([&] {
            const QString settled = settle(intent);
            if (intent.taskId) {
                audits_.closeRunningAudit(*intent.taskId);
            }
            return settled;
        });
        AppLogger::debug(QString::fromLatin1(kTag),
                         QStringLiteral("Settled after its record was refused: ") + describe(intent) +
                             QStringLiteral(": ") + line);
    }
}

QStringList IntentRecovery::settleOpenIntents() {
    QStringList lines;
    for (const FileIntent &intent : intents_.openIntents()) {
        QString line;
        try {
            // Each intent has its own try block, so one that fails does not keep the later ones
            // from being settled.
            line = settle(intent);
        } catch (const std::exception &error) {
            // What cannot be settled now stays open for the next start; nothing is removed blindly.
            line = QStringLiteral("could not settle, kept open: ") + errorText(error);
        }
        line = QStringLiteral("Interrupted ") + describe(intent) + QStringLiteral(": ") + line;
        if (auto *logger = AppLogger::instance()) {
            logger->warn(QString::fromLatin1(kTag), line);
        }
        lines << line;
    }
    // Last, so that the records the intents just got are in their tasks first.
    if (const int closed = audits_.closeInterruptedAudits(); closed > 0) {
        const QString line = QStringLiteral("Interrupted execution tasks closed: %1").arg(closed);
        if (auto *logger = AppLogger::instance()) {
            logger->warn(QString::fromLatin1(kTag), line);
        }
        lines << line;
    }
    return lines;
}

QString IntentRecovery::settle(const FileIntent &intent) {
    if (intent.kind == QLatin1String(FileIntent::kUndoMove)) {
        return settleUndo(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kUndoCopy)) {
        return settleUndoCopy(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kUndoCompress)) {
        return settleUndoCompress(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kUndoExtraction)) {
        return settleUndoExtraction(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kExtraction)) {
        return settleExtraction(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kCompress)) {
        return settleCompress(intent);
    }
    // Every kind not named above lands here, so a new kind needs its own branch before this line
    // or it is treated as a move or copy.
    return settleMoveOrCopy(intent);
}

QString IntentRecovery::settleMoveOrCopy(const FileIntent &intent) {
    // Batched renames are sorted out first, as ScanMoveBatch has its own way to tell whether the
    // file moved.
    if (ScanMoveBatch::isBatchedRename(intent)) {
        return settleBatchedRename(intent);
    }
    const bool isMove = intent.kind == QLatin1String(FileIntent::kMove);
    const Transfer settled = settleTransfer(intent, isMove);
    // A rename on one volume stored its record ahead of itself.
    const bool recordedAhead = intent.logId != 0;
    if (settled != Transfer::finished) {
        if (recordedAhead) {
            // The record was stored before the rename and now tells of a move that did not
            // complete, so it is withdrawn together with the intent instead of the intent just
            // being closed.
            intents_.withdraw(intent.id, intent.logId);
            return textOf(settled) + QStringLiteral(", its record withdrawn");
        }
        intents_.close(intent.id);
        return textOf(settled);
    }
    if (recordedAhead) {
        // The record is already there; writing another would list the same move twice.
        intents_.close(intent.id);
        return QStringLiteral("finished, recorded ahead");
    }
    writeRecord(intent);
    return QStringLiteral("finished and recorded");
}

QString IntentRecovery::settleBatchedRename(const FileIntent &intent) {
    switch (ScanMoveBatch::settle(intent)) {
    case ScanMoveBatch::Recovery::recorded:
        writeRecord(intent);
        return QStringLiteral("finished and recorded");
    case ScanMoveBatch::Recovery::notMoved:
        intents_.close(intent.id);
        return textOf(Transfer::notDone);
    case ScanMoveBatch::Recovery::neitherFound:
        break;
    }
    intents_.close(intent.id);
    return QStringLiteral("the file is under neither name, nothing recorded");
}

QString IntentRecovery::settleUndo(const FileIntent &intent) {
    // The undo goes from the record's target (the intent's source) back to the record's source.
    const Transfer settled = settleTransfer(intent, true);
    if (settled != Transfer::finished) {
        intents_.close(intent.id);
        return textOf(settled);
    }
    return finishUndo(intent, ActionType::moveFile, MoveHandlerMixin::undidMoveMessage(intent.targetPath));
}

// Shared end of the undo handlers: one call closes the intent and passes on logId, the record
// being undone, with its new message. No new record is added.
QString IntentRecovery::finishUndo(const FileIntent &intent, ActionType type, const QString &message) {
    intents_.closeUndone(intent.id, intent.logId, OperationLog::undoneMessage(type, message));
    return QStringLiteral("undo finished and recorded");
}

QString IntentRecovery::settleUndoCopy(const FileIntent &intent) {
    // For this kind the intent's source is the copy that the undo deletes. Still there means the
    // deletion did not happen; gone means only the note in the record is missing.
    if (exists(intent.sourcePath)) {
        intents_.close(intent.id);
        return QStringLiteral("not done, copy kept");
    }
    return finishUndo(intent, ActionType::copyFile, MoveHandlerMixin::deletedCopyMessage(intent.sourcePath));
}

QString IntentRecovery::settleUndoCompress(const FileIntent &intent) {
    const QString archive = intent.sourcePath;
    // The temporary path tells two undos apart: empty when undoing only deletes the archive, set
    // when the original is unpacked from it first.
    const bool unpacking = !intent.temporaryPath.isEmpty();
    if (!unpacking && exists(archive)) {
        intents_.close(intent.id);
        return QStringLiteral("not done, archive kept");
    }
    if (!unpacking) {
        return finishUndo(intent, ActionType::compress, DeleteCompressHandlerMixin::deletedArchiveMessage(archive));
    }
    // The original was being unpacked: only a whole one takes its name.
    if (intent.phase != QLatin1String(FileIntent::kPlaced)) {
        if (exists(intent.temporaryPath)) {
            deleteForGood(intent.temporaryPath);
        }
        intents_.close(intent.id);
        return QStringLiteral("not done, unpacked part removed, archive kept");
    }
    // In the placed phase a temporary path that still exists has yet to get its final name; when
    // it is gone, that step was already done and is not repeated.
    if (exists(intent.temporaryPath)) {
        DeleteCompressHandlerMixin::placeRestored(intent.temporaryPath, path_rules::parent(intent.targetPath));
    }
    // The archive goes only after the original is in place, since until then it may hold the only
    // full copy.
    if (exists(archive)) {
        deleteForGood(archive);
    }
    return finishUndo(intent, ActionType::compress, DeleteCompressHandlerMixin::restoredMessage(intent.targetPath));
}

QString IntentRecovery::settleUndoExtraction(const FileIntent &intent) {
    const QString folder = intent.sourcePath;
    // The undo of a merge carries the record's undo data.
    if (intent.detail) {
        const nlohmann::json meta = parseStoredJson(intent.detail.value_or(QString()).toStdString());
        if (!meta.is_object()) {
            // Throwing leaves the intent open with nothing touched; settleOpenIntents reports it
            // and goes on.
            throw std::runtime_error("the undo data of the extraction cannot be read");
        }
        const QStringList notRestored = UnzipHandlerMixin::takeOutMerged(folder, meta);
        // Some replaced files did not come back, so the intent is closed without marking the
        // extraction as undone, and the answer names them.
        if (!notRestored.isEmpty()) {
            intents_.close(intent.id);
            return QStringLiteral("items taken out; not restored from the trash: ") +
                   notRestored.join(QStringLiteral(", "));
        }
        return finishUndo(intent, ActionType::unzip, UnzipHandlerMixin::removedItemsMessage(folder));
    }
    // The folder left its name in one rename: what is under the program's name goes.
    if (exists(intent.temporaryPath)) {
        deleteForGood(intent.temporaryPath);
    } else if (exists(folder)) {
        // The folder still has its own name, so the undo never began. Under neither name, the
        // deletion had finished and only the record needs its note.
        intents_.close(intent.id);
        return QStringLiteral("not done, folder kept");
    }
    return finishUndo(intent, ActionType::unzip, UnzipHandlerMixin::deletedFolderMessage(folder));
}

QString IntentRecovery::settleExtraction(const FileIntent &intent) {
    const QString phase = intent.phase;
    QString done;
    if (phase == QLatin1String(FileIntent::kMerging)) {
        // Must run before the temporary folder is deleted below: the roll-back moves the merged
        // entries back into it, and they then go with it.
        done = rollBackMerge(intent);
    }
    const bool unfinished = exists(intent.temporaryPath);
    if (unfinished) {
        deleteForGood(intent.temporaryPath);
    }
    // The rename moves the temporary folder to the target in one step, so only a missing temporary
    // folder together with an existing target proves that it happened.
    const bool renamed = phase == QLatin1String(FileIntent::kRenaming) && !unfinished && exists(intent.targetPath);
    const std::optional<extraction_merge::Outcome> merged =
        phase == QLatin1String(FileIntent::kMerged)
            ? extraction_merge::outcomeFromText(intent.detail.value_or(QString()))
            : std::nullopt;
    if (renamed || merged) {
        // A merge brings its stored outcome. A plain rename has none, so its undo data is made
        // here with folderExisted false, which marks the whole folder as the work of this
        // extraction.
        writeExtractionRecord(intent, merged.value_or(extraction_merge::Outcome{
                                          extraction_merge::undoMeta(false, {}), std::nullopt}));
        return QStringLiteral("finished and recorded, archive kept");
    }
    // Nothing was extracted for good, so the parent folders made on the way go too, but only those
    // that are empty.
    extraction_merge::removeCreatedParents(intent.targetPath, intent.createdFolder.value_or(QString()));
    intents_.close(intent.id);
    if (!done.isEmpty()) {
        return done;
    }
    return unfinished ? QStringLiteral("unfinished folder removed, archive kept")
                      : QStringLiteral("nothing left to remove, archive kept");
}

QString IntentRecovery::rollBackMerge(const FileIntent &intent) {
    const std::optional<QList<extraction_merge::Step>> steps =
        extraction_merge::stepsFromText(intent.detail.value_or(QString()));
    if (!steps) {
        // Without the steps it is unknown which entries came from the archive. The exception
        // leaves before settleExtraction deletes the temporary folder, so everything stays as
        // found.
        throw std::runtime_error("the steps of the merge cannot be read");
    }
    // The intent's creation time is the lower bound for the search in the trash, so a file of the
    // same name trashed earlier is not taken for the replaced one.
    const QStringList notRestored = extraction_merge::rollBack(*steps, intent.temporaryPath, intent.targetPath,
                                                               intent.createdAt.toQDateTime());
    if (!notRestored.isEmpty()) {
        return QStringLiteral("merge taken back, archive kept; not restored from the trash: ") +
               notRestored.join(QStringLiteral(", "));
    }
    return QStringLiteral("merge taken back, archive kept");
}

QString IntentRecovery::settleCompress(const FileIntent &intent) {
    // Files under the temporary name mean the archive had not been renamed to its final name, so
    // removing them is enough and the source stays.
    if (removeUnfinishedArchive(intent.temporaryPath) > 0) {
        intents_.close(intent.id);
        return QStringLiteral("unfinished archive removed, source kept");
    }
    // Renamed into the name the intent gives: placed whole, only its record is missing.
    const QString archive = intent.detail.value_or(QString());
    // detail holds the final archive name only as far as the renaming phase is concerned; in
    // another phase, or with no such file, there is nothing to record.
    if (intent.phase != QLatin1String(FileIntent::kRenaming) || !exists(archive)) {
        intents_.close(intent.id);
        return QStringLiteral("no unfinished archive left, source kept");
    }
    // The check comes before the source may be deleted below: an archive that cannot be read is
    // removed while the source is still there.
    if (!isReadableZip(archive)) {
        deleteForGood(archive);
        intents_.close(intent.id);
        return QStringLiteral("incomplete archive removed, source kept");
    }
    // Whether the source was to be removed is read from the intent's message text, so changing the
    // wording "cleanup=true" where it is written would leave the source in place here.
    const bool cleanup = intent.message.value_or(QString()).contains(QLatin1String("cleanup=true"));
    if (cleanup && exists(intent.sourcePath)) {
        deleteForGood(intent.sourcePath);
    }
    writeCompressRecord(intent, archive);
    return cleanup ? QStringLiteral("archive finished and recorded, source removed")
                   : QStringLiteral("archive finished and recorded");
}

void IntentRecovery::writeCompressRecord(const FileIntent &intent, const QString &archive) {
    OperationLog record = recordOf(intent, ActionType::compress);
    record.targetPath = archive;
    logs_.addLog(record);
}

// Copies the fields that the records share. intentId ties the record to its intent; callers then
// replace what differs, such as the target or the message.
OperationLog IntentRecovery::recordOf(const FileIntent &intent, ActionType type) {
    OperationLog record;
    record.uid = intent.uid;
    record.ruleName = intent.ruleName;
    record.ruleUuid = intent.ruleUuid;
    record.actionType = type;
    record.sourcePath = intent.sourcePath;
    record.targetPath = intent.targetPath;
    record.message = intent.message;
    record.taskId = intent.taskId;
    record.intentId = intent.id;
    return record;
}

void IntentRecovery::writeExtractionRecord(const FileIntent &intent, const extraction_merge::Outcome &outcome) {
    OperationLog record = recordOf(intent, ActionType::unzip);
    // Replaces the message taken over from the intent, even with none: a plain rename passes
    // nullopt.
    record.message = outcome.message;
    record.undoMeta = outcome.undoMeta;
    logs_.addLog(record);
}

void IntentRecovery::writeRecord(const FileIntent &intent) {
    const bool isCopy = intent.kind == QLatin1String(FileIntent::kCopy);
    OperationLog record = recordOf(intent, isCopy ? ActionType::copyFile : ActionType::moveFile);
    if (isCopy) {
        // Only a copy gets undo data, made from the target as it is on disk now, so the target
        // must be settled before this is called.
        record.undoMeta = MoveHandlerMixin::copyUndoMeta(intent.targetPath);
    }
    logs_.addLog(record);
}

} // namespace quillmarsh
