#include "presentation/view_models/operation_log_row.h"

namespace quillmarsh {

const QList<OperationLogRole> &operationLogRoles() {
    static const QList<OperationLogRole> roles{
        {"id", [](const OperationLog &log) -> QVariant { return qlonglong(log.id); }},
        {"timestamp", [](const OperationLog &log) -> QVariant { return log.timestamp.toLocal().toQDateTime(); }},
        {"ruleName", [](const OperationLog &log) -> QVariant { return log.ruleName; }},
        {"actionType", [](const OperationLog &log) -> QVariant { return enumName(log.actionType); }},
        {"sourcePath", [](const OperationLog &log) -> QVariant { return log.sourcePath; }},
        {"targetPath", [](const OperationLog &log) -> QVariant { return log.targetPath.value_or(QString()); }},
        {"success", [](const OperationLog &log) -> QVariant { return log.success; }},
        {"undone", [](const OperationLog &log) -> QVariant { return log.undone; }},
        {"errorMessage", [](const OperationLog &log) -> QVariant { return log.errorMessage.value_or(QString()); }},
        {"message", [](const OperationLog &log) -> QVariant { return log.message.value_or(QString()); }},
    };
    return roles;
}

} // namespace quillmarsh
