/*
 * Builds the run log's CSV text in memory: a fixed header, then seven fields per record, each
 * passed through csvField, so commas and line breaks inside a value stay within its quotes.
 */
#include "presentation/view_models/log_csv_export.h"

#include <QStringList>

namespace quillmarsh {

namespace {

bool startsFormula(const QString &text) {
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

// The field order must match the header in operationLogCsv. Absent targets and errors become empty
// quoted fields, which keeps the columns aligned.
QString csvLine(const OperationLog &log) {
    const QStringList fields{
        log.timestamp.toLocal().toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        log.ruleName,
        enumName(log.actionType),
        log.sourcePath,
        log.targetPath.value_or(QString()),
        log.success ? QStringLiteral("Success") : QStringLiteral("Fail"),
        log.errorMessage.value_or(QString()),
    };
    QStringList quoted;
    for (const QString &field : fields) {
        quoted.append(csvField(field));
    }
    return quoted.join(u',') + u'\n';
}

} // namespace

QString csvField(const QString &text) {
    // The text =a"b comes out as "'=a""b".
    QString field = text;
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + (startsFormula(text) ? QStringLiteral("'") : QString()) + field + u'"';
}

QString operationLogCsv(const QList<OperationLog> &logs) {
    QString csv = QStringLiteral("Time,RuleName,Action,Source,Destination,Status,Error\n");
    for (const OperationLog &log : logs) {
        csv += csvLine(log);
    }
    return csv;
}

} // namespace quillmarsh
