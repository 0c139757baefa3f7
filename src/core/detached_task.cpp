/*
 * Turns the failure of an unawaited task into a log line, then into a report for the registered
 * reporter. The two outlets are independent: without a logger the line goes to Qt's warning
 * output, and without a reporter the second step does nothing. The report's single frame is built
 * from the source location handed in, since the exception's own stack is not available here.
 */
#include "core/detached_task.h"

#include "core/app_logger.h"
#include "core/crash_report_hook.h"
#include "core/secret_sanitizer.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace quillmarsh {

namespace {

// "Class.function" of a compiler's function signature such as
// "void quillmarsh::MonitorService::refresh(int)::<lambda()>": the last two names before the
// parameter list, so that the crash report's frame rule finds the class.
QString frameName(const char *signature) {
    const QString text = QString::fromUtf8(signature);
    // For the signature quoted above, the cut at '(' and at the last space leaves
    // "quillmarsh::MonitorService::refresh", which becomes "MonitorService.refresh".
    const QString qualified = text.left(text.indexOf('(')).section(' ', -1);
    const QStringList names = qualified.split(QStringLiteral("::"), Qt::SkipEmptyParts);
    // A single name stays whole, because the start index is held at 0.
    return names.mid(std::max<qsizetype>(0, names.size() - 2)).join('.');
}

void reportFailure(const QString &error, const std::source_location &startedAt) {
    UnhandledErrorReporter *reporter = CrashReportHook::unhandledErrorReporter();
    if (!reporter) {
        return;
    }
    const QString file = QString::fromUtf8(startedAt.file_name()).section('/', -1);
    reporter->reportUnhandledError(QStringLiteral("platform"), error,
                                   stackFrameLine(frameName(startedAt.function_name()), file,
                                                  static_cast<int>(startedAt.line())));
}

} // namespace

void logDetachedTaskFailure(const QString &tag, const QString &error, const std::source_location &startedAt) {
    const QString line = QStringLiteral("A background task failed: ") + error;
    if (AppLogger *logger = AppLogger::instance()) {
        logger->warn(tag, line);
    } else {
        // This path bypasses the logger, so the line is sanitized here.
        qWarning().noquote() << QStringLiteral("[%1] %2").arg(tag, SecretSanitizer::sanitize(line));
    }
    reportFailure(error, startedAt);
}

} // namespace quillmarsh
