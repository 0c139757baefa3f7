#pragma once

#include <QString>

#include <optional>

namespace quillmarsh::crash_report {

// The error's type: the run of word characters at the very start of the message, or
// "UnknownError" when the message does not start with one.
QString exceptionType(const QString &message);

// The first frame of a stack text (one frame a line, "at Class.function (file:line)"): in the
// first line holding "(" where a run of word characters is followed by ".", that run;
// "unknown" when there is none.
QString _extractFirstFrame(const QString &stackTrace);

// "<type>@<frame>", the title that keeps one report per error.
QString unhandledErrorTitle(const QString &message, const QString &stackTrace);
// "BusinessError@<context>".
QString businessErrorTitle(const QString &context);

// The body of an unhandled error, every text masked.
QString unhandledErrorBody(const QString &layer, const QString &message, const QString &stackTrace);
// The body of a business error, every text masked; "error_detail" only when the masked
// detail is not empty, "stack_trace" only when one is given.
QString businessErrorBody(const QString &context, const QString &message, const std::optional<QString> &detail,
                          const std::optional<QString> &stackTrace);

} // namespace quillmarsh::crash_report
