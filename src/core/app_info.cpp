/*
 * Keeps one process-wide copy of the build's constants, which init() fills and instance() hands
 * out by value.
 */
#include "core/app_info.h"

#include "build_constants.h"
#include "core/state_error.h"

#include <optional>

namespace quillmarsh {

namespace {
std::optional<AppInfo> current;
}

QCoro::Task<void> AppInfo::init() {
    current = AppInfo{QString::fromUtf8(build::kAppName), QString::fromUtf8(build::kBuildNumber),
                      QString::fromUtf8(build::kVersion)};
    co_return;
}

AppInfo AppInfo::instance() {
    if (!current) {
        throw StateError(QStringLiteral("AppInfo 未初始化，请先调用 AppInfo.init()"));
    }
    return *current;
}

QString AppInfo::versionString() {
    return instance().version;
}

qint64 AppInfo::buildNumberInt() const {
    bool ok = false;
    // The whole text must be a number: "120" gives 120, while "120a", an empty text or an
    // overflowing value gives 0.
    const qint64 number = buildNumber.toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace quillmarsh
