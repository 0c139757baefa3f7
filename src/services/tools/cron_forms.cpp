/*
 * Decides whether a cron text is one of five accepted shapes: daily, weekly, monthly, every N
 * minutes or every N hours. The text is split into fields, and the minute and then the hour narrow
 * down which shape the remaining fields must complete. The throwing check wraps this test for a
 * schedule's JSON and lets a schedule without a cron pass.
 */
#include "services/tools/cron_forms.h"

#include "services/tool_models/mcp_tool_exception.h"

#include <QRegularExpression>
#include <QStringList>

namespace quillmarsh::cron_forms {

namespace {

const QString kAny = QStringLiteral("*");

// Two digits at most, so "05" reads as 5 while "007", "-1" and an empty field fail, and the
// conversion cannot overflow.
bool numberIn(const QString &field, int low, int high) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
    if (!digits.match(field).hasMatch()) {
        return false;
    }
    const int value = field.toInt();
    return value >= low && value <= high;
}

bool stepIn(const QString &field, int low, int high) {
    return field.startsWith(QLatin1String("*/")) && numberIn(field.mid(2), low, high);
}

// A list of days 1 (Monday) to 7 and rising ranges of them.
bool isWeekdayList(const QString &field) {
    for (const QString &item : field.split(u',')) {
        // "1-5,7" passes; "5-1" fails as a falling range, and "1,,3" fails on its empty item.
        const QStringList bounds = item.split(u'-');
        const bool day = bounds.size() == 1 && numberIn(bounds[0], 1, 7);
        const bool range = bounds.size() == 2 && numberIn(bounds[0], 1, 7) && numberIn(bounds[1], 1, 7) &&
                           bounds[0].toInt() <= bounds[1].toInt();
        if (!day && !range) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isReadAsWritten(const QString &cron) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList fields = cron.trimmed().split(blanks, Qt::SkipEmptyParts);
    // The month has to be "*" in each accepted shape, so it is settled here once.
    if (fields.size() != 5 || fields[3] != kAny) {
        return false;
    }
    const QString &minute = fields[0];
    const QString &hour = fields[1];
    const QString &day = fields[2];
    const QString &weekday = fields[4];
    if (stepIn(minute, 1, 59)) {
        return hour == kAny && day == kAny && weekday == kAny;
    }
    if (!numberIn(minute, 0, 59)) {
        return false;
    }
    if (stepIn(hour, 1, 23)) {
        return day == kAny && weekday == kAny;
    }
    if (!numberIn(hour, 0, 23)) {
        return false;
    }
    // Day and weekday are never both restricted: "0 9 * * 1-5" and "0 9 15 * *" pass, "0 9 15 * 1"
    // fails.
    if (day == kAny) {
        return weekday == kAny || isWeekdayList(weekday);
    }
    return numberIn(day, 1, 31) && weekday == kAny;
}

void requireReadAsWritten(const ToolJson &scheduleConfig) {
    const auto cron = scheduleConfig.find("cron");
    // Looking up a key in a non-object gives end(), so the lookup above may come before this test.
    if (!scheduleConfig.is_object() || cron == scheduleConfig.end() || cron->is_null()) {
        return;
    }
    if (cron->is_string() && isReadAsWritten(QString::fromStdString(cron->get<std::string>()))) {
        return;
    }
    // A cron that is not a string is quoted in the message as its JSON text.
    const QString given = cron->is_string() ? QString::fromStdString(cron->get<std::string>())
                                             : QString::fromStdString(cron->dump());
    throw McpToolException(
        400, QStringLiteral("INVALID_PARAMETER"),
        QStringLiteral("Unsupported schedule \"") + given +
            QStringLiteral("\". Accepted cron forms: \"M H * * *\" (daily), \"M H * * DOW\" (weekly; DOW a "
                           "list of days 1-7 and ranges such as 1-5), \"M H D * *\" (monthly), "
                           "\"*/N * * * *\" (every N minutes), \"M */N * * *\" (every N hours); M 0-59, "
                           "H 0-23, D 1-31, N 1-59 for minutes and 1-23 for hours."));
}

} // namespace quillmarsh::cron_forms
