#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>

namespace quillmarsh {

// A point in time with microsecond precision (QDateTime keeps only milliseconds).
// The instant is UTC microseconds since the Unix epoch; the flag only says whether the
// value is shown in local time (the default, as stored records read back) or in UTC.
class DateTime {
public:
    DateTime() = default;

    static DateTime now();
    static DateTime epoch();
    static DateTime fromUtcMicros(int64_t micros, bool utc = false);
    static DateTime fromQDateTime(const QDateTime &value);
    // Parses ISO 8601 text with up to six fraction digits; a text without offset or "Z"
    // is local time. Returns false on text that is not a date-time.
    static bool parseIso8601(const QString &text, DateTime &out);

    int64_t utcMicros() const { return micros_; }
    bool isUtc() const { return utc_; }
    DateTime toLocal() const { return fromUtcMicros(micros_, false); }
    DateTime toUtc() const { return fromUtcMicros(micros_, true); }

    // Millisecond-precision view for Qt APIs, in this value's zone.
    QDateTime toQDateTime() const;
    // Microseconds within the second (0..999999).
    int microsecondOfSecond() const;

    // "yyyy-MM-ddTHH:mm:ss.mmm" with three more digits only when the microseconds within
    // the millisecond are not zero, and "Z" for UTC values.
    QString toIso8601String() const;
    // Always six fraction digits, no zone suffix ("2024-05-01T09:15:02.318000").
    QString toIsoMicros() const;

    DateTime addMicros(int64_t micros) const { return fromUtcMicros(micros_ + micros, utc_); }
    DateTime addMSecs(int64_t ms) const { return addMicros(ms * 1000); }
    DateTime addSecs(int64_t s) const { return addMicros(s * 1000000); }
    int64_t microsTo(const DateTime &later) const { return later.micros_ - micros_; }
    int64_t msecsTo(const DateTime &later) const { return microsTo(later) / 1000; }

    // Comparison is by instant; the display zone does not matter.
    friend bool operator==(const DateTime &a, const DateTime &b) { return a.micros_ == b.micros_; }
    friend std::strong_ordering operator<=>(const DateTime &a, const DateTime &b) {
        return a.micros_ <=> b.micros_;
    }

private:
    // "yyyy-MM-ddTHH:mm:ss" in this value's zone.
    QString secondsText() const;

    int64_t micros_ = 0;
    bool utc_ = false;
};

} // namespace quillmarsh
