/*
 * Turns an error's raw strings into the title and body of a report; it keeps no state and sends
 * nothing. The title functions join a kind and a place with "@". The body functions collect "key:
 * value" lines in a fixed order, passing message, detail and stack text through the sanitizer on
 * the way in.
 */
#include "services/cloud/crash_report_content.h"

#include "core/secret_sanitizer.h"
#include "platform/os_version.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillmarsh::crash_report {

namespace {

const QString kWordCharacters = QStringLiteral("[A-Za-z0-9_]+");

// "key: value" lines joined by "\n", without a trailing newline.
class ReportLines {
public:
    // A value keeps its own line breaks, so a stack trace spreads over several lines below its
    // key.
    void add(const char *key, const QString &value) { lines_.append(QLatin1String(key) + QStringLiteral(": ") + value); }
    QString text() const { return lines_.join('\n'); }

private:
    QStringList lines_;
};

QString mask(const QString &text) {
    return SecretSanitizer::sanitize(text);
}

// Judged by the pointer width of the running program, so a 32-bit build on a 64-bit system answers
// "x86".
QString osArch() {
    return sizeof(void *) == 8 ? QStringLiteral("x64") : QStringLiteral("x86");
}

} // namespace

QString exceptionType(const QString &message) {
    // The class is ASCII only: "StateError: no client" gives "StateError", while a message opening
    // with a quote, a space or a Chinese character falls through to "UnknownError".
    static const QRegularExpression leadingWord(QStringLiteral("^") + kWordCharacters);
    const QRegularExpressionMatch match = leadingWord.match(message);
    return match.hasMatch() ? match.captured(0) : QStringLiteral("UnknownError");
}

QString _extractFirstFrame(const QString &stackTrace) {
    static const QRegularExpression nameBeforeDot(QStringLiteral("(%1)\\.").arg(kWordCharacters));
    if (stackTrace.isEmpty()) {
        return QStringLiteral("unknown");
    }
    for (const QString &line : stackTrace.split('\n')) {
        // Text without "(" is taken for a message rather than a frame, so dots in it are not
        // mistaken for a class name. For "at Editor.save (editor.cpp:12)" the first match is
        // "Editor".
        if (!line.contains('(')) {
            continue;
        }
        const QRegularExpressionMatch match = nameBeforeDot.match(line);
        if (match.hasMatch()) {
            return match.captured(1);
        }
    }
    return QStringLiteral("unknown");
}

QString unhandledErrorTitle(const QString &message, const QString &stackTrace) {
    return exceptionType(message) + '@' + _extractFirstFrame(stackTrace);
}

QString businessErrorTitle(const QString &context) {
    return QStringLiteral("BusinessError@") + context;
}

QString unhandledErrorBody(const QString &layer, const QString &message, const QString &stackTrace) {
    ReportLines lines;
    lines.add("exception_type", exceptionType(message));
    lines.add("exception_message", mask(message));
    lines.add("stack_trace", mask(stackTrace));
    lines.add("error_layer", layer);
    lines.add("os_version", platform::osVersionText());
    lines.add("os_arch", osArch());
    return lines.text();
}

QString businessErrorBody(const QString &context, const QString &message, const std::optional<QString> &detail,
                          const std::optional<QString> &stackTrace) {
    ReportLines lines;
    lines.add("error_context", context);
    lines.add("error_message", mask(message));
    // Masking comes before the test, so a missing detail, an empty one and one masked down to
    // nothing all drop the line.
    const QString maskedDetail = mask(detail.value_or(QString()));
    if (!maskedDetail.isEmpty()) {
        lines.add("error_detail", maskedDetail);
    }
    // Tests presence, not content: a stack that is given but empty still writes its key.
    if (stackTrace) {
        lines.add("stack_trace", mask(*stackTrace));
    }
    lines.add("os_version", platform::osVersionText());
    return lines.text();
}

} // namespace quillmarsh::crash_report
