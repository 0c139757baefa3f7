#pragma once

#include "data/models/operation_log.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

namespace quillmarsh {

// One role of a run log row in a QML list: its name and how its value is read from the record.
struct OperationLogRole {
    QByteArray name;
    QVariant (*value)(const OperationLog &log);
};

// The roles of a run log row, in role order.
const QList<OperationLogRole> &operationLogRoles();

} // namespace quillmarsh
