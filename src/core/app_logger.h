#pragma once

#include <QCoroTask>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>

namespace quillmarsh {

// The optional named values of an HTTP log line.
struct HttpLogFields {
    std::optional<int> statusCode = std::nullopt;
    std::optional<qint64> durationMs = std::nullopt;
    std::optional<QString> error = std::nullopt;
};

// The program's log file: one file per start ("App-yyyy-MM-dd-NN.log"), one line per call:
//   2024-05-01 09:15:02.318 INFO [main] UID=- | message
// Every line also goes to the console. Every logged text passes SecretSanitizer first.
//
// Window mode calls init() first at start-up; command-line mode never does, so there is no
// instance and callers skip their lines:
//   if (auto *log = AppLogger::instance()) log->info("MyModule", "message");
// Step lines of a class go to the console only, under the class name, whether or not the
// logger exists:
//   AppLogger::debug("RuleEngine", "message");
// Step lines are the debug level of the logging category "quillmarsh.steps": on by default in
// debug and development builds, off in release builds, switched either way with
// QT_LOGGING_RULES="quillmarsh.steps.debug=true" (or false). Where a line costs something to
// build, pass a callable that builds it; it runs only when step lines are written:
//   AppLogger::debug("RuleEngine", [&] { return "matched " + rule.name; });
// No logging call ever throws.
class AppLogger {
public:
    // Sets up the one logger; a second call does nothing. Throws only when not even the
    // folder beside the executable can be had for the log files.
    static QCoro::Task<void> init();
    // The logger set up by init(), or nullptr before init().
    static AppLogger *instance();

    // A logger writing to logDir (which should exist); it picks this start's file there.
    explicit AppLogger(QString logDir);

    // The log folder init() uses: <data folder>/brisk_ledger/logs, else "logs" under the
    // working folder when there is no data folder, else "logs" beside the executable when
    // the first choice cannot be created. Creates it; throws when none can be created.
    static QString chooseLogDir();

    void info(const QString &module, const QString &message);
    void warn(const QString &module, const QString &message);
    // One ERROR line, plus one for the error's text and one for the stack trace when given;
    // with report set, also hands the error to the crash reporter without waiting for it.
    void error(const QString &module, const QString &message,
               const std::optional<QString> &error = std::nullopt,
               const std::optional<QString> &stackTrace = std::nullopt, bool report = false);
    // One HTTP line of module "Api": "GET /path | REQ-id | 200 | 85ms", or with an error
    // "GET /path | REQ-id | ERROR: text".
    void http(const QString &method, const QString &path,
              const std::optional<QString> &requestId = std::nullopt, const HttpLogFields &fields = {});

    // The user id shown in every line ("UID=-" while none is set).
    static void setUid(const QString &uid);
    static void clearUid();

    // A developer step line: console only (Qt's debug output), never the log file.
    static void debug(const QString &tag, const QString &message);
    template <typename MakeMessage>
    requires std::is_invocable_r_v<QString, MakeMessage>
    static void debug(const QString &tag, MakeMessage &&makeMessage) {
        if (debugEnabled()) {
            debug(tag, std::forward<MakeMessage>(makeMessage)());
        }
    }
    // Whether step lines are written at all; checked before a line is built or masked.
    static bool debugEnabled();

    const QString &logDir() const { return logDir_; }
    const QString &currentLogFile() const { return currentLogFile_; }

private:
    void updateLogFile();
    void writeLine(const QString &level, const QString &module, const QString &message,
                   bool toConsole = true);
    void report(const QString &module, const std::optional<QString> &error, const QString &message,
                const std::optional<QString> &stackTrace);

    QString logDir_;
    QString currentLogFile_;
};

// The developer step lines of one class under its tag: debugLine(text), or debugLine(callable)
// for a line that is only built when step lines are written.
class DebugLine {
public:
    explicit DebugLine(QString tag) : tag_(std::move(tag)) {}
    template <typename Message> void operator()(Message &&message) const {
        AppLogger::debug(tag_, std::forward<Message>(message));
    }

private:
    QString tag_;
};

} // namespace quillmarsh
