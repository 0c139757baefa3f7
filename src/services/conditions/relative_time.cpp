#include "services/conditions/relative_time.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cstdlib>

namespace quillmarsh {

namespace {

constexpr int64_t kMicrosPerDay = int64_t{86400} * 1000000;
// Further back or ahead than any representable date: such a number is not a day count.
constexpr qlonglong kMaxDays = 100000000;

DateTime localMidnight(const QDate &day) {
    return DateTime::fromQDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

QDate calendarDay(const DateTime &time) { return time.toQDateTime().date(); }

} // namespace

std::optional<DateTime> parseRelativeTime(const QString &text, const DateTime &now) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong days = whole.match(trimmed).hasMatch() ? trimmed.toLongLong(&ok) : 0;
    if (!ok || std::llabs(days) > kMaxDays) {
        return std::nullopt;
    }
    return localMidnight(calendarDay(now.toLocal())).addMicros(-days * kMicrosPerDay);
}

std::optional<DateTime> parseTargetTime(const QString &text, const DateTime &now) {
    if (auto relative = parseRelativeTime(text, now)) {
        return relative;
    }
    static const QRegularExpression dateOnly(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    if (dateOnly.match(trimmed).hasMatch()) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        return day.isValid() ? std::optional(localMidnight(day)) : std::nullopt;
    }
    DateTime parsed;
    return DateTime::parseIso8601(trimmed, parsed) ? std::optional(parsed) : std::nullopt;
}

bool compareDateTime(const DateTime &time, ConditionOperator op, const DateTime &target) {
    switch (op) {
    case ConditionOperator::equals:
        return calendarDay(time) == calendarDay(target);
    case ConditionOperator::notEquals:
        return calendarDay(time) != calendarDay(target);
    case ConditionOperator::before:
        return time < target;
    case ConditionOperator::after:
        return time > target;
    default:
        return false;
    }
}

QString formatFileTime(const DateTime &time) { return time.toLocal().toIso8601String().replace(u'T', u' '); }

} // namespace quillmarsh
