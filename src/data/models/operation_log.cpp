/*
 * Builds run log entries. ofStep records the rule's name and uuid with the action type and source
 * path, and failedStep starts from that entry and turns it into a failure.
 */
#include "data/models/operation_log.h"

#include "data/models/rule.h"

namespace quillmarsh {

OperationLog OperationLog::readBackDefaults() {
    OperationLog log;
    // A new entry starts as a success, so a stored record lacking the field would otherwise read
    // as one.
    log.success = false;
    return log;
}

OperationLog OperationLog::ofStep(const Rule &rule, ActionType type, const QString &sourcePath) {
    OperationLog log;
    log.ruleName = rule.name;
    log.ruleUuid = rule.uuid;
    log.actionType = type;
    log.sourcePath = sourcePath;
    return log;
}

QString OperationLog::undoneMessage(ActionType type, const QString &undoMessage) {
    return QStringLiteral("撤销操作: ") + enumName(type) + QStringLiteral(" → ") + undoMessage;
}

OperationLog OperationLog::failedStep(const Rule &rule, ActionType type, const QString &sourcePath,
                                      const QString &errorMessage, const std::optional<QString> &uid) {
    OperationLog log = ofStep(rule, type, sourcePath);
    log.success = false;
    log.errorMessage = errorMessage;
    log.uid = uid;
    return log;
}

} // namespace quillmarsh
