/*
 * Reads the value of a time condition into a target instant, compares times with it and writes
 * times as text. parseTargetTime answers from a per-thread memo, which restarts when `now` leaves
 * the remembered local day or TZ changes. On a miss the text is tried as a day count, then as a
 * plain date, then as an ISO 8601 date-time. The comparison and the formatting keep no state.
 */
#include "services/conditions/relative_time.h"

#include "services/conditions/recent_answers.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cstdlib>
#include <ctime>
#include <string>

namespace quillmarsh {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = int64_t{86400} * kMicrosPerSecond;
// Further back or ahead than any representable date: such a number is not a day count.
constexpr qlonglong kMaxDays = 100000000;

// Rounds down where plain division rounds towards zero, so that times before 1970 keep a fraction
// of 0 or more: -1 microsecond gives second -1 and fraction 999999, not second 0 and fraction -1.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

DateTime localMidnight(const QDate &day) {
    return DateTime::fromQDateTime(QDateTime(day, QTime(0, 0), Qt::LocalTime));
}

// Takes the day in the zone the value carries, so callers that want the local day pass
// `now.toLocal()`.
QDate calendarDay(const DateTime &time) {
    return time.toQDateTime().date();
}

std::optional<DateTime> parseTargetUncached(const QString &text, const DateTime &now) {
    if (auto relative = parseRelativeTime(text, now)) {
        return relative;
    }
    static const QRegularExpression dateOnly(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    // A text shaped like a date is settled here: "2024-02-30" is absent and never reaches the ISO
    // 8601 parser.
    if (dateOnly.match(trimmed).hasMatch()) {
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        return day.isValid() ? std::optional(localMidnight(day)) : std::nullopt;
    }
    DateTime parsed;
    return DateTime::parseIso8601(trimmed, parsed) ? std::optional(parsed) : std::nullopt;
}

using Zone = std::optional<std::string>;

// An unset TZ and an empty one stay distinct, since the C library treats them differently. The
// text is copied because a later change of the environment may invalidate the pointer.
Zone currentZone() {
    const char *tz = std::getenv("TZ");
    return tz ? Zone(tz) : std::nullopt;
}

// Rules test the same few time values on every file, and a value's target only changes with the
// local day or the zone: targets are kept for the rest of the day they were read on.
struct TargetMemo {
    Zone zone;
    // Both bounds start at 0, an empty range, so the first `holds` is false and `restart` fills
    // the memo before it is used.
    int64_t dayStart = 0;
    int64_t nextDayStart = 0;
    RecentAnswers<std::optional<DateTime>> targets;

    bool holds(const DateTime &now, const Zone &current) const {
        return now.utcMicros() >= dayStart && now.utcMicros() < nextDayStart && zone == current;
    }

    void restart(const DateTime &now, const Zone &current) {
        const QDate today = calendarDay(now.toLocal());
        zone = current;
        dayStart = localMidnight(today).utcMicros();
        // Tomorrow's midnight comes from the calendar, not from adding 24 hours, so a day of 23 or
        // 25 hours at a clock change keeps its true end.
        nextDayStart = localMidnight(today.addDays(1)).utcMicros();
        targets.clear();
    }
};

} // namespace

std::optional<DateTime> parseRelativeTime(const QString &text, const DateTime &now) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong days = whole.match(trimmed).hasMatch() ? trimmed.toLongLong(&ok) : 0;
    // `ok` is still false when the pattern did not match, and toLongLong clears it on overflow.
    // The bound also keeps the product below in range: 100000000 days are 8.64e18 microseconds,
    // under the 64-bit limit of about 9.22e18.
    if (!ok || std::llabs(days) > kMaxDays) {
        return std::nullopt;
    }
    // The sign is turned round: "7" goes back seven days, "-1" forward to tomorrow.
    return localMidnight(calendarDay(now.toLocal())).addMicros(-days * kMicrosPerDay);
}

std::optional<DateTime> parseTargetTime(const QString &text, const DateTime &now) {
    thread_local TargetMemo memo;
    const Zone zone = currentZone();
    if (!memo.holds(now, zone)) {
        memo.restart(now, zone);
    }
    // A null pointer means the text was not read yet; a found but empty optional means it is known
    // to be no time, so bad values are not parsed again either.
    if (const auto *found = memo.targets.find(text)) {
        return *found;
    }
    return memo.targets.insert(text, parseTargetUncached(text, now));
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

// Formatted from the C library's local time directly: this runs for every time condition on
// every file, and the general date-time conversions re-read the zone each time.
QString formatFileTime(const DateTime &time) {
    const int64_t micros = time.utcMicros();
    const time_t seconds = static_cast<time_t>(floorDiv(micros, kMicrosPerSecond));
    const int fraction = static_cast<int>(micros - static_cast<int64_t>(seconds) * kMicrosPerSecond);
    struct tm local {};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < -1900 || local.tm_year > 9999 - 1900) {
        return time.toLocal().toIso8601String().replace(u'T', u' ');
    }
    // The longest text is 26 characters: 10 for the date, 8 for the time, 2 separators and 6
    // fraction digits. The year check above keeps the year to four digits. No terminator is
    // stored, as the length is passed on.
    char16_t text[26];
    qsizetype length = 0;
    const auto put = [&](int value, int width, char16_t after) {
        // Digits are written from the right, padded with zeros: value 45 with width 3 gives "045".
        for (int place = width - 1; place >= 0; --place, value /= 10) {
            text[length + place] = static_cast<char16_t>(u'0' + value % 10);
        }
        length += width;
        if (after != 0) {
            text[length++] = after;
        }
    };
    put(local.tm_year + 1900, 4, u'-');
    put(local.tm_mon + 1, 2, u'-');
    put(local.tm_mday, 2, u' ');
    put(local.tm_hour, 2, u':');
    put(local.tm_min, 2, u':');
    put(local.tm_sec, 2, u'.');
    put(fraction / 1000, 3, 0);
    if (fraction % 1000 != 0) {
        put(fraction % 1000, 3, 0);
    }
    return QString(reinterpret_cast<const QChar *>(text), length);
}

} // namespace quillmarsh
