/*
 * Converts between size texts and byte counts. parseFileSize looks the text up in a per-thread
 * memo and on a miss trims and lower-cases it, tries it as a number with an optional unit, then as
 * a signed whole number. formatFileSize works on its own and keeps nothing.
 */
#include "services/conditions/size_text.h"

#include "core/bounded_memo.h"

#include <QStringView>

#include <cmath>
#include <limits>
#include <optional>

namespace quillmarsh {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// White space as regular expressions define "\s" without Unicode properties.
bool isAsciiSpace(QChar c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Returns `at` itself when no digit stands there, which callers read as "no digits".
qsizetype digitsFrom(QStringView text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && isAsciiDigit(text[end])) {
        ++end;
    }
    return end;
}

// The factor of a unit, or 0 when the text is not one.
double unitFactor(QStringView unit) {
    static const struct {
        const char16_t *name;
        double factor;
    } units[] = {{u"", 1.0},         {u"b", 1.0},           {u"kb", 1024.0},
                 {u"mb", 1048576.0}, {u"gb", 1073741824.0}, {u"tb", 1099511627776.0}};
    // The whole rest of the text must equal a name, so "kib" or "kb x" is no unit. The empty name
    // lets a bare number count as bytes.
    for (const auto &entry : units) {
        if (unit == QStringView(entry.name)) {
            return entry.factor;
        }
    }
    return 0;
}

int64_t roundToBytes(double value) {
    // Beyond the 64-bit range the value saturates rather than wrapping.
    constexpr double kLimit = 9223372036854775807.0;
    // As a double the limit rounds up to 2^63, one past the largest int64_t, so `>=` is needed:
    // that value itself must not reach llround.
    if (value >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    return std::llround(value);
}

// "<digits>[.<digits>] <unit>": the size in bytes, or nothing when the text has another form.
std::optional<int64_t> parseSized(QStringView text) {
    // "1.5 kb" is read as digits up to 1, fraction up to 3, unit from 4, giving 1.5 * 1024 = 1536.
    // ".5" and "1." are refused, as a point needs digits on both sides.
    qsizetype end = digitsFrom(text, 0);
    if (end == 0) {
        return std::nullopt;
    }
    if (end < text.size() && text[end] == u'.') {
        const qsizetype fractionEnd = digitsFrom(text, end + 1);
        if (fractionEnd == end + 1) {
            return std::nullopt;
        }
        end = fractionEnd;
    }
    qsizetype unitStart = end;
    while (unitStart < text.size() && isAsciiSpace(text[unitStart])) {
        ++unitStart;
    }
    const double factor = unitFactor(text.mid(unitStart));
    if (factor == 0) {
        return std::nullopt;
    }
    return roundToBytes(text.first(end).toDouble() * factor);
}

int64_t parseUncached(const QString &text) {
    const QString normal = text.trimmed().toLower();
    if (const auto sized = parseSized(normal)) {
        return *sized;
    }
    const QStringView digits =
        normal.startsWith(u'+') || normal.startsWith(u'-') ? QStringView(normal).mid(1) : QStringView(normal);
    // Unsigned digits were already answered by parseSized, so what succeeds here carries a sign:
    // "-5" gives -5. A signed number beyond 64 bits clears `ok` and gives 0, whereas an unsigned
    // one saturates.
    bool ok = !digits.isEmpty() && digitsFrom(digits, 0) == digits.size();
    const qlonglong bytes = ok ? normal.toLongLong(&ok) : 0;
    return ok ? bytes : 0;
}

} // namespace

int64_t parseFileSize(const QString &text) {
    thread_local MemoByText<int64_t> sizes;
    return sizes.of(text, parseUncached);
}

QString formatFileSize(int64_t bytes) {
    constexpr int64_t kKb = 1024;
    constexpr int64_t kMb = kKb * 1024;
    constexpr int64_t kGb = kMb * 1024;
    const auto scaled = [bytes](int64_t unit, const char *suffix) {
        return QString::number(static_cast<double>(bytes) / static_cast<double>(unit), 'f', 1) +
               QLatin1String(suffix);
    };
    // Each limit belongs to the next unit: 1023 gives "1023 B", 1024 gives "1.0 KB". Gigabytes are
    // the largest unit, so two terabytes read "2048.0 GB".
    if (bytes < kKb) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < kMb) {
        return scaled(kKb, " KB");
    }
    if (bytes < kGb) {
        return scaled(kMb, " MB");
    }
    return scaled(kGb, " GB");
}

} // namespace quillmarsh
