/*
 * Decides from the build number inside a Windows version text whether it names Windows 11.
 */
#include "app/windows_build_detection.h"

#include <QRegularExpression>

namespace quillmarsh {

namespace {
constexpr int kFirstWindows11Build = 22000;
}

bool isWindows11VersionText(const QString &versionText) {
    static const QRegularExpression buildPattern(QStringLiteral("10\\.0\\.(\\d+)"));
    const QRegularExpressionMatch match = buildPattern.match(versionText);
    if (!match.hasMatch()) {
        return false;
    }
    const QString group = match.hasCaptured(1) ? match.captured(1) : QStringLiteral("0");
    bool isNumber = false;
    // Digits too many for a qlonglong leave isNumber false and so answer false; 10.0.19045 parses
    // but stays below 22000.
    const qlonglong build = group.toLongLong(&isNumber);
    return isNumber && build >= kFirstWindows11Build;
}

} // namespace quillmarsh
