#include "services/conditions/size_text.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace quillmarsh {

namespace {

// No unit and "b" are not in the list and give 1024^0.
double unitFactor(const QString &unit) {
    static const QStringList units = {QStringLiteral("kb"), QStringLiteral("mb"), QStringLiteral("gb"),
                                      QStringLiteral("tb")};
    return std::pow(1024.0, static_cast<double>(units.indexOf(unit) + 1));
}

int64_t roundToBytes(double value) {
    // Beyond the 64-bit range the value saturates rather than wrapping.
    constexpr double kLimit = 9223372036854775807.0;
    if (value >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    return std::llround(value);
}

} // namespace

int64_t parseFileSize(const QString &text) {
    static const QRegularExpression sized(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)\\s*(b|kb|mb|gb|tb)?$"));
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString normal = text.trimmed().toLower();
    if (const auto m = sized.match(normal); m.hasMatch()) {
        return roundToBytes(m.captured(1).toDouble() * unitFactor(m.captured(2)));
    }
    bool ok = false;
    const qlonglong bytes = whole.match(normal).hasMatch() ? normal.toLongLong(&ok) : 0;
    return ok ? bytes : 0;
}

QString formatFileSize(int64_t bytes) {
    constexpr int64_t kKb = 1024;
    constexpr int64_t kMb = kKb * 1024;
    constexpr int64_t kGb = kMb * 1024;
    const auto scaled = [bytes](int64_t unit, const char *suffix) {
        return QString::number(static_cast<double>(bytes) / static_cast<double>(unit), 'f', 1) +
               QLatin1String(suffix);
    };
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
