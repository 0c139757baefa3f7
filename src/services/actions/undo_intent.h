#pragma once

#include "data/models/file_intent.h"
#include "data/models/operation_log.h"
#include "services/actions/action_result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

class IntentRepository;

// The intent of an undo: stored before the undo changes anything, closed by the undo's outcome.
// A successful undo marks its record undone (with the message the run log's undo writes) in the
// transaction that closes the intent; a failed one only removes it. Without a repository it
// stores nothing.
class UndoIntent {
public:
    // `from` is what the undo takes away or puts back, `to` where it goes, `temporary` the
    // program's own name it uses on the way; `detail` what the recovery pass needs besides.
    UndoIntent(IntentRepository *intents, const OperationLog &record, const char *kind, const QString &from,
               const QString &to, const QString &temporary = QString(),
               const std::optional<QString> &detail = std::nullopt);
    UndoIntent(const UndoIntent &) = delete;
    UndoIntent &operator=(const UndoIntent &) = delete;

    void setPhase(const char *phase);
    // Closes the intent by the outcome; answers the outcome.
    UndoResult close(UndoResult outcome);

private:
    IntentRepository *intents_;
    std::optional<int64_t> id_;
    int64_t logId_;
    ActionType type_;
};

} // namespace quillmarsh
