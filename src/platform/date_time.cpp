#include "platform/date_time.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace quillmarsh {

namespace {

// printf's text as Latin-1, written into a buffer of its own: answers write thousands of times.
template <typename... Values> QString printed(const char *format, Values... values) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, format, values...);
    return QString::fromLatin1(text, std::clamp(length, 0, int(sizeof text) - 1));
}

// Appends a count below 10^width, zero-padded to width digits: the fractions of a second, written
// for every stamp.
void appendZeroPadded(QString &text, int value, int width) {
    const qsizetype start = text.size();
    text.resize(start + width);
    for (qsizetype i = start + width - 1; i >= start; --i, value /= 10) {
        text[i] = QChar(u'0' + value % 10);
    }
}

// The second's text, a dot and room for the fraction and a zone mark, in one allocation.
QString withFractionRoom(const QString &secondsText) {
    constexpr qsizetype kFractionRoom = 8;
    QString text;
    text.reserve(secondsText.size() + kFractionRoom);
    text.append(secondsText).append(u'.');
    return text;
}

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
} // namespace

DateTime DateTime::now() {
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return fromUtcMicros(us);
}

DateTime DateTime::epoch() { return fromUtcMicros(0); }

DateTime DateTime::fromUtcMicros(int64_t micros, bool utc) {
    DateTime d;
    d.micros_ = micros;
    d.utc_ = utc;
    return d;
}

DateTime DateTime::fromQDateTime(const QDateTime &value) {
    return fromUtcMicros(value.toMSecsSinceEpoch() * 1000, value.timeSpec() == Qt::UTC);
}

bool DateTime::parseIso8601(const QString &text, DateTime &out) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d{1,6})\d*)?(Z|[+-]\d{2}:?\d{2})?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) {
        return false;
    }
    QString base = m.captured(1) + u'T' + m.captured(2);
    if (m.captured(2).size() == 5) {
        base += QStringLiteral(":00");
    }
    const QString zone = m.captured(4);
    QDateTime parsed = QDateTime::fromString(base + zone, Qt::ISODate);
    if (zone.isEmpty()) {
        parsed = QDateTime::fromString(base, Qt::ISODate);
        parsed.setTimeSpec(Qt::LocalTime);
    }
    if (!parsed.isValid()) {
        return false;
    }
    const int64_t fraction = m.captured(3).isEmpty() ? 0 : m.captured(3).leftJustified(6, u'0').toLongLong();
    out = fromUtcMicros(parsed.toMSecsSinceEpoch() * 1000 + fraction, zone == QLatin1String("Z"));
    return true;
}

QDateTime DateTime::toQDateTime() const {
    const int64_t ms = floorDiv(micros_, 1000);
    return utc_ ? QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()) : QDateTime::fromMSecsSinceEpoch(ms);
}

int DateTime::microsecondOfSecond() const {
    return static_cast<int>(micros_ - floorDiv(micros_, 1000000) * 1000000);
}

QString DateTime::toIso8601String() const {
    const int micros = microsecondOfSecond();
    QString text = withFractionRoom(secondsText());
    appendZeroPadded(text, micros / 1000, 3);
    if (micros % 1000 != 0) {
        appendZeroPadded(text, micros % 1000, 3);
    }
    if (utc_) {
        text.append(u'Z');
    }
    return text;
}

QString DateTime::toIsoMicros() const {
    QString text = withFractionRoom(secondsText());
    appendZeroPadded(text, microsecondOfSecond(), 6);
    return text;
}

QString DateTime::secondsText() const {
    // Answers stamp their time one after another within the same second: a UTC second's text is
    // kept for the next stamp of that second (local time is left to the zone as it is then).
    struct WrittenSecond {
        int64_t second = 0;
        QString text;
    };
    thread_local std::optional<WrittenSecond> lastUtcSecond;
    const int64_t second = floorDiv(micros_, 1000000);
    if (utc_ && lastUtcSecond && lastUtcSecond->second == second) {
        return lastUtcSecond->text;
    }
    // As the format "yyyy-MM-ddTHH:mm:ss" writes it, without parsing a format each time.
    const QDateTime moment = toQDateTime();
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString text = printed("%04d-%02d-%02dT%02d:%02d:%02d", date.year(), date.month(), date.day(), time.hour(),
                           time.minute(), time.second());
    if (utc_) {
        lastUtcSecond = WrittenSecond{second, text};
    }
    return text;
}

} // namespace quillmarsh
