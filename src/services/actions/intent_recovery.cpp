#include "services/actions/intent_recovery.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "platform/file_removal.h"
#include "platform/no_replace_rename.h"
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
    const bool unfinished = exists(intent.temporaryPath);
    if (unfinished) {
        deleteForGood(intent.temporaryPath);
    }
    intents_.close(intent.id);
    return unfinished ? QStringLiteral("unfinished folder removed, archive kept")
                      : QStringLiteral("nothing left to remove, archive kept");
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
