/*
 * Turns log calls into masked, timestamped lines and appends them to a file chosen once per
 * logger. The info, warn, error and http calls all end in writeLine(), which masks, formats,
 * prints and appends; when the file can't be written, only the console hears of it. init() picks a
 * folder and makes the shared logger, while the user id is kept apart from it and appears in the
 * lines of every logger. debug() takes a separate path through Qt's logging category and touches
 * neither the file nor the user id.
 */
#include "core/app_logger.h"

#include "core/crash_report_hook.h"
#include "core/error_text.h"
#include "core/secret_sanitizer.h"
#include "platform/data_folder.h"
#include "platform/path_rules.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

namespace quillmarsh {

namespace {

// Made on first use, so it can be asked for at any point of the start-up; it holds null until
// init() has succeeded.
std::unique_ptr<AppLogger> &loggerInstance() {
    static std::unique_ptr<AppLogger> logger;
    return logger;
}

// Outside the logger object, so setUid() and clearUid() work even in a run that never calls
// init().
std::optional<QString> currentUid;

// Release builds leave step lines off unless QT_LOGGING_RULES asks for them.
#ifdef QUILLMARSH_QUIET_STEP_LINES
Q_LOGGING_CATEGORY(stepLines, "quillmarsh.steps", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(stepLines, "quillmarsh.steps")
#endif

void printToConsole(const QString &text) {
    // The text is passed as an argument, not as the format, so percent signs in a message print as
    // they are.
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

// An absent text stays absent instead of becoming an empty one, so the reporter can still tell the
// two apart.
std::optional<QString> sanitized(const std::optional<QString> &text) {
    return text ? std::optional<QString>(SecretSanitizer::sanitize(*text)) : std::nullopt;
}

// Expects a message that is already masked. Line breaks inside it are kept, so a stack trace fills
// several lines of the file and only the first carries the time, level and module.
QString formatLine(const QString &level, const QString &module, const QString &message) {
    const QString timestamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return timestamp + " " + level + " [" + module + "] UID=" + currentUid.value_or(QStringLiteral("-")) +
           " | " + message + "\n";
}

} // namespace

QCoro::Task<void> AppLogger::init() {
    if (loggerInstance()) {
        co_return;
    }
    // When chooseLogDir() throws, nothing is stored: instance() stays null and a later init()
    // tries again.
    loggerInstance() = std::make_unique<AppLogger>(chooseLogDir());
    AppLogger &logger = *loggerInstance();
    printToConsole(QStringLiteral("[AppLogger] 日志文件路径: ") + logger.currentLogFile());
    logger.info(QStringLiteral("AppLogger"),
                QStringLiteral("日志目录: ") + QDir(logger.logDir()).absolutePath());
}

AppLogger *AppLogger::instance() {
    return loggerInstance().get();
}

AppLogger::AppLogger(QString logDir) : logDir_(std::move(logDir)) {
    updateLogFile();
}

QString AppLogger::chooseLogDir() {
    const QString dataFolder = platform::appDataFolder();
    const QString candidate = dataFolder.isEmpty() ? QStringLiteral("logs") : dataFolder + "/logs";
    // mkpath also succeeds when the folder is already there, so later starts take the same folder.
    if (QDir().mkpath(candidate)) {
        return candidate;
    }
    const QString besideExecutable = QCoreApplication::applicationDirPath() + "/logs";
    if (QDir().mkpath(besideExecutable)) {
        return besideExecutable;
    }
    throw PlainMessageError(QStringLiteral("无法创建日志目录: ") + besideExecutable);
}

void AppLogger::updateLogFile() {
    // The first free number of today; the file itself appears with the first line.
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // With 01 and 02 present the file becomes 03; after 99 comes 100, since the padding only
    // widens short numbers. The date is fixed here too, so a run that passes midnight goes on in
    // the file of the day it started.
    for (int number = 1;; ++number) {
        const QString name = "App-" + date + "-" + QString::number(number).rightJustified(2, u'0') + ".log";
        const QString path = path_rules::join(logDir_, name);
        if (!QFileInfo::exists(path)) {
            currentLogFile_ = path;
            return;
        }
    }
}

void AppLogger::info(const QString &module, const QString &message) {
    writeLine(QStringLiteral("INFO"), module, message);
}

void AppLogger::warn(const QString &module, const QString &message) {
    writeLine(QStringLiteral("WARN"), module, message);
}

void AppLogger::error(const QString &module, const QString &message, const std::optional<QString> &error,
                      const std::optional<QString> &stackTrace, bool report) {
    const QString level = QStringLiteral("ERROR");
    writeLine(level, module, message);
    if (error) {
        // The error text reaches the console here without the line prefix, so writeLine() is told
        // not to print it again. The stack trace goes to the file alone.
        printToConsole(SecretSanitizer::sanitize(*error));
        writeLine(level, module, *error, false);
    }
    if (stackTrace) {
        writeLine(level, module, *stackTrace, false);
    }
    if (report) {
        // The parameter named report hides the method, hence the explicit this.
        this->report(module, error, message, stackTrace);
    }
}

void AppLogger::http(const QString &method, const QString &path, const std::optional<QString> &requestId,
                     const HttpLogFields &fields) {
    QString message = method + " " + path + " | REQ-" + requestId.value_or(QStringLiteral("?")) + " | ";
    // An error takes the place of both status and duration. Without one, a missing value shows as
    // "-": status 404 with no duration ends in "404 | -".
    if (fields.error) {
        message += "ERROR: " + *fields.error;
    } else {
        const QString none = QStringLiteral("-");
        message += (fields.statusCode ? QString::number(*fields.statusCode) : none) + " | " +
                   (fields.durationMs ? QString::number(*fields.durationMs) + "ms" : none);
    }
    writeLine(QStringLiteral("HTTP"), QStringLiteral("Api"), message);
}

void AppLogger::setUid(const QString &uid) {
    currentUid = uid;
    printToConsole(QStringLiteral("[AppLogger] DEBUG: 已设置 UID=") + uid);
}

void AppLogger::clearUid() {
    currentUid.reset();
    printToConsole(QStringLiteral("[AppLogger] DEBUG: 已清除 UID"));
}

bool AppLogger::debugEnabled() {
    return stepLines().isDebugEnabled();
}

void AppLogger::debug(const QString &tag, const QString &message) {
    // The category is tested before the line is masked and formatted.
    qCDebug(stepLines).noquote() << QStringLiteral("[%1] %2").arg(tag, SecretSanitizer::sanitize(message));
}

void AppLogger::writeLine(const QString &level, const QString &module, const QString &message,
                          bool toConsole) {
    const QString line = formatLine(level, module, SecretSanitizer::sanitize(message));
    if (toConsole) {
        // printToConsole() adds its own line break, so the one formatLine() appended is cut off
        // first.
        printToConsole(line.trimmed());
    }
    // Opened per line and closed at once, so every line is complete on disk when the call
    // returns and lines keep the order of the calls.
    QFile file(currentLogFile_);
    const QByteArray bytes = line.toUtf8();
    // The count is compared in bytes, as a character may take several in UTF-8. QFile buffers
    // writes, so a full disk may show only at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        printToConsole(QStringLiteral("[AppLogger] 写入日志失败: ") + file.errorString());
        printToConsole(QStringLiteral("[AppLogger] 当前日志文件: ") + currentLogFile_);
    }
}

void AppLogger::report(const QString &module, const std::optional<QString> &error, const QString &message,
                       const std::optional<QString> &stackTrace) {
    // Whatever the reporter does, the caller of error() never sees it.
    try {
        // reporter() throws while none is registered, which ends in the handler below as a console
        // line. The texts are masked here because error() passes them on raw.
        CrashReportHook::reporter().reportBusinessError(
            module, sanitized(error), SecretSanitizer::sanitize(message), sanitized(stackTrace));
    } catch (const std::exception &failure) {
        printToConsole(QStringLiteral("[AppLogger] 崩溃上报失败: ") + errorText(failure));
    } catch (...) {
        printToConsole(QStringLiteral("[AppLogger] 崩溃上报失败"));
    }
}

} // namespace quillmarsh
