#include "core/crash_report_hook.h"

#include "core/state_error.h"

namespace quillmarsh {

namespace {
BusinessErrorReporter *registeredReporter = nullptr;
}

void CrashReportHook::setReporter(BusinessErrorReporter *reporter) {
    registeredReporter = reporter;
}

BusinessErrorReporter &CrashReportHook::reporter() {
    if (registeredReporter == nullptr) {
        throw StateError(QStringLiteral("ApiClient 未初始化，请先调用 initialize()"));
    }
    return *registeredReporter;
}

} // namespace quillmarsh
