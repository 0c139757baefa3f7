/*
 * Flattens a run log record into a map for QML and lists the map's keys. QVariantMap sorts its
 * keys, so the order is held by the list alone; a key added to one has to be added to the other.
 */
#include "presentation/view_models/operation_log_row.h"

namespace quillmarsh {

// Absent optional texts become empty strings, and the time is given in UTC.
QVariantMap operationLogRow(const OperationLog &log) {
    return {{QStringLiteral("id"), qlonglong(log.id)},
            {QStringLiteral("timestamp"), log.timestamp.toUtc().toQDateTime()},
            {QStringLiteral("ruleName"), log.ruleName},
            {QStringLiteral("actionType"), enumName(log.actionType)},
            {QStringLiteral("sourcePath"), log.sourcePath},
            {QStringLiteral("targetPath"), log.targetPath.value_or(QString())},
            {QStringLiteral("success"), log.success},
            {QStringLiteral("undone"), log.undone},
            {QStringLiteral("errorMessage"), log.errorMessage.value_or(QString())},
            {QStringLiteral("message"), log.message.value_or(QString())}};
}

QList<QByteArray> operationLogRowKeys() {
    return {"id",         "timestamp", "ruleName", "actionType",   "sourcePath",
            "targetPath", "success",   "undone",   "errorMessage", "message"};
}

} // namespace quillmarsh
