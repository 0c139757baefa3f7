#pragma once

#include <QString>

#include <optional>

namespace quillmarsh {

// Takes the business errors that callers ask to have reported (AppLogger::error with the
// report flag). The crash reporter implements it and registers itself at start-up.
class BusinessErrorReporter {
public:
    virtual ~BusinessErrorReporter() = default;
    // Starts one report and returns at once; a failed submission never reaches the caller.
    virtual void reportBusinessError(const QString &module, const std::optional<QString> &error,
                                     const QString &message, const std::optional<QString> &stackTrace) = 0;
};

// Takes errors nobody caught (layer "platform": a task nobody awaits failed). The crash
// reporter implements it and registers itself at start-up.
class UnhandledErrorReporter {
public:
    virtual ~UnhandledErrorReporter() = default;
    // Starts one report and returns at once; the stack text holds one frame a line.
    virtual void reportUnhandledError(const QString &layer, const QString &message, const QString &stackTrace) = 0;
};

// One line of a stack text: "at <name> (<file>:<line>)".
QString stackFrameLine(const QString &name, const QString &file, int line);

// The seam between the logger and the crash reporter, so that the logger works (and the
// core library links) before the cloud client exists.
class CrashReportHook {
public:
    // Registers the reporter (nullptr unregisters). It must stay alive while registered.
    static void setReporter(BusinessErrorReporter *reporter);
    // The registered reporter. Throws StateError with the API client's message while none is
    // registered: the reporter cannot exist before the API client is set up.
    static BusinessErrorReporter &reporter();

    // Registers the reporter of uncaught errors (nullptr unregisters); it must stay alive
    // while registered.
    static void setUnhandledErrorReporter(UnhandledErrorReporter *reporter);
    // The registered reporter of uncaught errors, or nullptr.
    static UnhandledErrorReporter *unhandledErrorReporter();
};

} // namespace quillmarsh
