#pragma once

#include "data/models/operation_log.h"

#include <QList>
#include <QString>

namespace quillmarsh {

// One CSV field: quoted, inner quotes doubled. A field a spreadsheet would evaluate as a
// formula (first character "=", "+", "-", "@", tab or carriage return) gets a leading "'"
// inside its quotes: rule names come from agents and cloud downloads.
QString csvField(const QString &text);

// The run log as CSV: the header line, then one line per record in the given order, each line
// ending with a line feed.
QString operationLogCsv(const QList<OperationLog> &logs);

} // namespace quillmarsh
