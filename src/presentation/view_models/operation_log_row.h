#pragma once

#include "data/models/operation_log.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace quillmarsh {

// One run log record as a row of a QML list, and the row's keys.
QVariantMap operationLogRow(const OperationLog &log);
QList<QByteArray> operationLogRowKeys();

} // namespace quillmarsh
