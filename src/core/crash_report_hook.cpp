/*
 * Holds two plain pointers to reporters owned elsewhere; registering another replaces the earlier
 * one.
 */
#include "core/crash_report_hook.h"

#include "core/state_error.h"

namespace quillmarsh {

namespace {
BusinessErrorReporter *registeredReporter = nullptr;
UnhandledErrorReporter *registeredUnhandledReporter = nullptr;
} // namespace

QString stackFrameLine(const QString &name, const QString &file, int line) {
    return QStringLiteral("at %1 (%2:%3)").arg(name, file).arg(line);
}

void CrashReportHook::setReporter(BusinessErrorReporter *reporter) {
    registeredReporter = reporter;
}

BusinessErrorReporter &CrashReportHook::reporter() {
    // Throws instead of returning null; AppLogger::report() catches this, so an early error is
    // still logged.
    if (registeredReporter == nullptr) {
        throw StateError(QStringLiteral("ApiClient 未初始化，请先调用 initialize()"));
    }
    return *registeredReporter;
}


void CrashReportHook::setUnhandledErrorReporter(UnhandledErrorReporter *reporter) {
    registeredUnhandledReporter = reporter;
}

// Unlike reporter(), this gives null while none is registered, so the caller has to test it.
UnhandledErrorReporter *CrashReportHook::unhandledErrorReporter() {
    return registeredUnhandledReporter;
}

} // namespace quillmarsh
