#include "services/actions/intent_recovery.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "platform/file_removal.h"
#include "platform/folder_listing.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "services/actions/extraction_merge.h"
#include "services/actions/move_handler_mixin.h"
#include "services/actions/permanent_delete.h"

#include <QFile>
#include <QFileInfo>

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
    return info.exists() || info.isSymLink();
}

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

Transfer settleTransfer(const FileIntent &intent, bool removeSource) {
    const bool placed = settleTemporary(intent, intent.sourcePath);
    const bool sourceThere = exists(intent.sourcePath);
    if (!placed) {
        return sourceThere ? Transfer::notDone : Transfer::neitherFound;
    }
    if (sourceThere && !sameContent(intent.sourcePath, intent.targetPath)) {
        return Transfer::bothDiffer;
    }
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

QString describe(const FileIntent &intent) {
    return intent.kind + QStringLiteral(" (") + intent.phase + QStringLiteral(") ") + intent.sourcePath +
           QStringLiteral(" → ") + intent.targetPath;
}

} // namespace

IntentRecovery::IntentRecovery(Store &store) : intents_(store), logs_(store) {}

QStringList IntentRecovery::settleOpenIntents() {
    QStringList lines;
    for (const FileIntent &intent : intents_.openIntents()) {
        QString line;
        try {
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
    return lines;
}

QString IntentRecovery::settle(const FileIntent &intent) {
    if (intent.kind == QLatin1String(FileIntent::kUndoMove)) {
        return settleUndo(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kExtraction)) {
        return settleExtraction(intent);
    }
    if (intent.kind == QLatin1String(FileIntent::kCompress)) {
        return settleCompress(intent);
    }
    return settleMoveOrCopy(intent);
}

QString IntentRecovery::settleMoveOrCopy(const FileIntent &intent) {
    const bool isMove = intent.kind == QLatin1String(FileIntent::kMove);
    const Transfer settled = settleTransfer(intent, isMove);
    if (settled != Transfer::finished) {
        intents_.close(intent.id);
        return textOf(settled);
    }
    writeRecord(intent);
    return QStringLiteral("finished and recorded");
}

QString IntentRecovery::settleUndo(const FileIntent &intent) {
    // The undo goes from the record's target (the intent's source) back to the record's source.
    const Transfer settled = settleTransfer(intent, true);
    if (settled != Transfer::finished) {
        intents_.close(intent.id);
        return textOf(settled);
    }
    intents_.closeUndone(intent.id, intent.logId,
                         OperationLog::undoneMessage(ActionType::moveFile,
                                                     MoveHandlerMixin::undidMoveMessage(intent.targetPath)));
    return QStringLiteral("undo finished and recorded");
}

QString IntentRecovery::settleExtraction(const FileIntent &intent) {
    const QString phase = intent.phase;
    QString done;
    if (phase == QLatin1String(FileIntent::kMerging)) {
        done = rollBackMerge(intent);
    }
    const bool unfinished = exists(intent.temporaryPath);
    if (unfinished) {
        deleteForGood(intent.temporaryPath);
    }
    const bool renamed = phase == QLatin1String(FileIntent::kRenaming) && !unfinished && exists(intent.targetPath);
    const std::optional<extraction_merge::Outcome> merged =
        phase == QLatin1String(FileIntent::kMerged)
            ? extraction_merge::outcomeFromText(intent.detail.value_or(QString()))
            : std::nullopt;
    if (renamed || merged) {
        writeExtractionRecord(intent, merged.value_or(extraction_merge::Outcome{
                                          extraction_merge::undoMeta(false, {}), std::nullopt}));
        return QStringLiteral("finished and recorded, archive kept");
    }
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
        throw std::runtime_error("the steps of the merge cannot be read");
    }
    const QStringList notRestored = extraction_merge::rollBack(*steps, intent.temporaryPath, intent.targetPath,
                                                               intent.createdAt.toQDateTime());
    if (!notRestored.isEmpty()) {
        return QStringLiteral("merge taken back, archive kept; not restored from the trash: ") +
               notRestored.join(QStringLiteral(", "));
    }
    return QStringLiteral("merge taken back, archive kept");
}

QString IntentRecovery::settleCompress(const FileIntent &intent) {
    // The zip library writes its own files beside the temporary archive, named after it.
    const QString folder = path_rules::parent(intent.temporaryPath);
    const QString prefix = path_rules::baseName(intent.temporaryPath);
    int removed = 0;
    if (!intent.temporaryPath.isEmpty() && QFileInfo(folder).isDir()) {
        for (const platform::FolderEntry &entry : platform::listFolder(folder)) {
            if (entry.name.startsWith(prefix)) {
                deleteForGood(entry.path);
                ++removed;
            }
        }
    }
    intents_.close(intent.id);
    return removed > 0 ? QStringLiteral("unfinished archive removed, source kept")
                       : QStringLiteral("no unfinished archive left, source kept");
}

void IntentRecovery::writeExtractionRecord(const FileIntent &intent, const extraction_merge::Outcome &outcome) {
    OperationLog record;
    record.uid = intent.uid;
    record.ruleName = intent.ruleName;
    record.ruleUuid = intent.ruleUuid;
    record.actionType = ActionType::unzip;
    record.sourcePath = intent.sourcePath;
    record.targetPath = intent.targetPath;
    record.message = outcome.message;
    record.undoMeta = outcome.undoMeta;
    record.intentId = intent.id;
    logs_.addLog(record);
}

void IntentRecovery::writeRecord(const FileIntent &intent) {
    OperationLog record;
    record.uid = intent.uid;
    record.ruleName = intent.ruleName;
    record.ruleUuid = intent.ruleUuid;
    record.actionType =
        intent.kind == QLatin1String(FileIntent::kCopy) ? ActionType::copyFile : ActionType::moveFile;
    record.sourcePath = intent.sourcePath;
    record.targetPath = intent.targetPath;
    record.message = intent.message;
    if (record.actionType == ActionType::copyFile) {
        record.undoMeta = MoveHandlerMixin::copyUndoMeta(intent.targetPath);
    }
    record.intentId = intent.id;
    logs_.addLog(record);
}

} // namespace quillmarsh
