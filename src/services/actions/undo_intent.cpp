/*
 * Keeps one stored intent open while an undo works. The constructor opens it and keeps its id,
 * setPhase() moves it on, and close() settles it by the outcome and drops the id, after which both
 * calls leave the store alone.
 */
#include "services/actions/undo_intent.h"

#include "data/repositories/intent_repository.h"

namespace quillmarsh {

// Nothing closes the intent on destruction, so each way out of an undo, errors included, has to go
// through close().
UndoIntent::UndoIntent(IntentRepository *intents, const OperationLog &record, const char *kind,
                       const QString &from, const QString &to, const QString &temporary,
                       const std::optional<QString> &detail)
    : intents_(intents), logId_(record.id), type_(record.actionType) {
    if (!intents_) {
        return;
    }
    FileIntent intent;
    intent.kind = QString::fromLatin1(kind);
    intent.phase = QString::fromLatin1(FileIntent::kCopying);
    intent.sourcePath = from;
    intent.targetPath = to;
    intent.temporaryPath = temporary;
    intent.uid = record.uid;
    intent.ruleName = record.ruleName;
    intent.ruleUuid = record.ruleUuid;
    intent.message = record.message;
    intent.detail = detail;
    intent.logId = record.id;
    id_ = intents_->open(intent);
}

void UndoIntent::setPhase(const char *phase) {
    if (id_) {
        intents_->setPhase(*id_, QString::fromLatin1(phase));
    }
}

UndoResult UndoIntent::close(UndoResult outcome) {
    if (!id_) {
        return outcome;
    }
    if (outcome.success) {
        intents_->closeUndone(*id_, logId_, OperationLog::undoneMessage(type_, outcome.resultMessage));
    } else {
        intents_->close(*id_);
    }
    // With the id gone, a second close() only hands its outcome back.
    id_.reset();
    return outcome;
}

} // namespace quillmarsh
