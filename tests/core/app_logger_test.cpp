/*
 * Drives AppLogger with real files in a temporary folder: a typical test builds a logger, logs
 * some lines, reads the file back through linesOf and strips the time stamp with withoutTime.
 * Building a logger picks a file name, and the first written line creates the file. The user id,
 * the reporter, the Qt message handler, the environment and the working folder are process-wide,
 * so fixtures or test bodies reset them. The last test needs a process in which AppLogger::init
 * has not run yet.
 */
#include "core/app_logger.h"

#include "core/crash_report_hook.h"
#include "platform/path_rules.h"
#include "support/test_environment.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace quillmarsh;
using quillmarsh::test::TempFolder;

namespace {

QString todaysName(int number) {
    return "App-" + QDate::currentDate().toString("yyyy-MM-dd") + "-" +
           QString::number(number).rightJustified(2, u'0') + ".log";
}

// Splits at each line feed, so a logged message that holds one gives two entries. The final line
// feed leaves an empty entry at the end, which is dropped.
QStringList linesOf(const QString &file) {
    QStringList lines = QString::fromUtf8(test::readFile(file)).split('\n');
    lines.removeLast(); // the text ends with a line feed
    return lines;
}

// The part of a line after the time stamp, which is checked on its own.
QString withoutTime(const QString &line) {
    static const QRegularExpression time(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    EXPECT_TRUE(time.match(line).hasMatch()) << line.toStdString();
    return QString(line).remove(time);
}

struct RecordingReporter : BusinessErrorReporter {
    struct Call {
        QString module;
        std::optional<QString> error;
        QString message;
        std::optional<QString> stack;
    };
    std::vector<Call> calls;
    // When set, the call is recorded first and then throws, so a test can prove that the reporter
    // was reached.
    bool fail = false;
    void reportBusinessError(const QString &module, const std::optional<QString> &error,
                             const QString &message, const std::optional<QString> &stack) override {
        calls.push_back({module, error, message, stack});
        if (fail) {
            throw std::runtime_error("report failed");
        }
    }
};

class AppLoggerTest : public ::testing::Test {
protected:
    // Both values are static and outlive a test. The reporters are locals of the test bodies,
    // already destroyed here, so a pointer left in the hook would dangle.
    void TearDown() override {
        AppLogger::clearUid();
        CrashReportHook::setReporter(nullptr);
    }
    TempFolder folder;
};

} // namespace

TEST_F(AppLoggerTest, EachStartTakesTheFirstFreeNumberOfToday) {
    AppLogger first(folder.path());
    first.info("m", "x");
    EXPECT_EQ(first.currentLogFile(), folder.file(todaysName(1)));
    EXPECT_EQ(AppLogger(folder.path()).currentLogFile(), folder.file(todaysName(2)));

    // A deleted file's number is free again.
    folder.write(todaysName(3));
    // Now 3 exists while 1 and 2 do not: the lowest free number is taken, not the one after the
    // highest.
    QFile::remove(folder.file(todaysName(1)));
    EXPECT_EQ(AppLogger(folder.path()).currentLogFile(), folder.file(todaysName(1)));

    // After 99 comes 100; no file is created before the first line.
    for (int number = 1; number <= 99; ++number) {
        folder.write(todaysName(number));
    }
    AppLogger hundredth(folder.path());
    EXPECT_EQ(hundredth.currentLogFile(), folder.file(todaysName(100)));
    EXPECT_FALSE(QFile::exists(hundredth.currentLogFile()));
}

TEST_F(AppLoggerTest, WritesOneFormattedLinePerCallInCallOrder) {
    AppLogger logger(folder.path());
    logger.info("main", "初始化 AppInfo ...");
    // The user id is static, so it applies to the logger that already exists, and each line shows
    // the id current at its own call.
    AppLogger::setUid("42");
    logger.warn("Sync", "two\nlines  ");
    AppLogger::clearUid();
    logger.info("main", "after");

    const QString text = QString::fromUtf8(test::readFile(logger.currentLogFile()));
    const QStringList lines = linesOf(logger.currentLogFile());
    // Three calls give four lines, because the warning's text holds a line feed and its second
    // half gets no prefix.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(withoutTime(lines[0]), "INFO [main] UID=- | 初始化 AppInfo ...");
    // A message with a line feed is written as it is, trailing blanks included.
    EXPECT_EQ(withoutTime(lines[1]), "WARN [Sync] UID=42 | two");
    EXPECT_EQ(lines[2], "lines  ");
    EXPECT_EQ(withoutTime(lines[3]), "INFO [main] UID=- | after");
}

TEST_F(AppLoggerTest, ErrorWritesMessageErrorAndStackUnderOneModule) {
    RecordingReporter reporter;
    CrashReportHook::setReporter(&reporter);
    AppLogger logger(folder.path());
    logger.error("RuleEngine", "规则执行失败", QString("Exception: disk full"), QString("#0 main\n#1 start"));
    logger.error("RuleEngine", "only message");

    const QStringList lines = linesOf(logger.currentLogFile());
    // Message, error and stack each start a prefixed line, the stack's own line feed adds one
    // more, and the second call adds one: 3 + 1 + 1 = 5. Parts not passed write no line.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(withoutTime(lines[0]), "ERROR [RuleEngine] UID=- | 规则执行失败");
    EXPECT_EQ(withoutTime(lines[1]), "ERROR [RuleEngine] UID=- | Exception: disk full");
    EXPECT_EQ(withoutTime(lines[2]), "ERROR [RuleEngine] UID=- | #0 main");
    EXPECT_EQ(lines[3], "#1 start");
    EXPECT_EQ(withoutTime(lines[4]), "ERROR [RuleEngine] UID=- | only message");
    EXPECT_TRUE(reporter.calls.empty()) << "nothing is reported without the flag";
}

TEST_F(AppLoggerTest, ReportFlagHandsTheMaskedErrorToTheReporter) {
    RecordingReporter reporter;
    CrashReportHook::setReporter(&reporter);
    AppLogger logger(folder.path());
    logger.error("Auth", "sign-in failed token=abc", QString("Bearer xyz rejected"), std::nullopt, true);

    ASSERT_EQ(reporter.calls.size(), 1u);
    EXPECT_EQ(reporter.calls[0].module, "Auth");
    EXPECT_EQ(reporter.calls[0].message, "sign-in failed token=***");
    EXPECT_EQ(reporter.calls[0].error, QString("Bearer *** rejected"));
    EXPECT_EQ(reporter.calls[0].stack, std::nullopt);
}

TEST_F(AppLoggerTest, ReportFailuresNeverReachTheCaller) {
    AppLogger logger(folder.path());
    // No reporter registered yet, then one that throws.
    EXPECT_NO_THROW(logger.error("A", "first", std::nullopt, std::nullopt, true));
    RecordingReporter reporter;
    reporter.fail = true;
    CrashReportHook::setReporter(&reporter);
    EXPECT_NO_THROW(logger.error("A", "second", QString("e"), std::nullopt, true));

    const QStringList lines = linesOf(logger.currentLogFile());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("| first"));
    EXPECT_TRUE(lines[2].endsWith("| e"));
    // The first error is not kept for later: the reporter sees just the call made after it was
    // registered.
    EXPECT_EQ(reporter.calls.size(), 1u);
}

TEST_F(AppLoggerTest, HttpLinesShowRequestStatusAndDurationOrTheError) {
    AppLogger logger(folder.path());
    logger.http("GET", "/auth/devices", QString("7f3a"), {.statusCode = 200, .durationMs = 85});
    logger.http("POST", "/auth/login");
    // An error takes the place of both status and duration: the 500 and 3 passed here do not
    // appear in the line.
    logger.http("GET", "/x", QString("1"), {.statusCode = 500, .durationMs = 3, .error = QString("timeout")});
    // Masking goes by key in query parameters and JSON fields: code, access_token and refreshToken
    // lose their values while msg keeps its own.
    logger.http("GET", "/cb?code=99&access_token=t", QString("2"),
                {.error = QString(R"({"refreshToken":"r","msg":"bad"})")});

    const QStringList lines = linesOf(logger.currentLogFile());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(withoutTime(lines[0]), "HTTP [Api] UID=- | GET /auth/devices | REQ-7f3a | 200 | 85ms");
    EXPECT_EQ(withoutTime(lines[1]), "HTTP [Api] UID=- | POST /auth/login | REQ-? | - | -");
    EXPECT_EQ(withoutTime(lines[2]), "HTTP [Api] UID=- | GET /x | REQ-1 | ERROR: timeout");
    EXPECT_EQ(
        withoutTime(lines[3]),
        R"(HTTP [Api] UID=- | GET /cb?code=***&access_token=*** | REQ-2 | ERROR: {"refreshToken":"***","msg":"bad"})");
}

TEST_F(AppLoggerTest, SecretsAreMaskedInEveryLoggedText) {
    AppLogger logger(folder.path());
    logger.info("Auth", "Authorization: Bearer abc.def");
    logger.error("Auth", "login", QString(R"({"password":"pw1"})"), QString("at call(token=t9)"));
    const QByteArray text = test::readFile(logger.currentLogFile());
    for (const char *secret : {"abc.def", "pw1", "t9"}) {
        EXPECT_FALSE(text.contains(secret)) << secret;
    }
    // One mask per secret, across message, error and stack. The count proves that the values were
    // replaced, not that their lines were missing.
    EXPECT_EQ(text.count("***"), 3);
}

TEST_F(AppLoggerTest, WriteFailuresStayOnTheConsole) {
    // The log file's place is taken by a folder, so appending fails.
    AppLogger logger(folder.path());
    QDir().mkpath(logger.currentLogFile());
    EXPECT_NO_THROW(logger.info("m", "lost"));
}

TEST_F(AppLoggerTest, DebugLinesGoToTheConsoleMaskedAndNeverToTheFile) {
    // Static because a message handler is a plain function pointer: its lambda cannot capture, but
    // it can use a static. The clear matters when the test runs again in the same process.
    static QStringList captured;
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { captured << text; });
    AppLogger logger(folder.path());
    AppLogger::debug("RuleEngine", "step password=p1");
    qInstallMessageHandler(previous);

    EXPECT_EQ(captured, QStringList{"[RuleEngine] step password=***"});
    EXPECT_FALSE(QFile::exists(logger.currentLogFile()));
}

TEST_F(AppLoggerTest, SwitchedOffDebugLinesAreNeitherBuiltNorWritten) {
    static QStringList captured;
    captured.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { captured << text; });
    QLoggingCategory::setFilterRules("quillmarsh.steps.debug=false");
    bool built = false;
    // This form takes a callable, which runs when the category is on; the flag proves that the
    // text is not built for nothing.
    AppLogger::debug("RuleEngine", [&] {
        built = true;
        return QStringLiteral("never");
    });
    AppLogger::debug("RuleEngine", "plain");
    QLoggingCategory::setFilterRules("quillmarsh.steps.debug=true");
    // The same call with the category on proves that the handler was listening, so the lines
    // missing above were really suppressed.
    AppLogger::debug("RuleEngine", [] { return QStringLiteral("shown"); });
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    EXPECT_FALSE(built);
    EXPECT_EQ(captured, QStringList{"[RuleEngine] shown"});
}

// Log folder choice: the data folder first, else "logs" under the working folder, else
// beside the executable. Each case sets the environment it needs and puts it back.
class LogDirChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) {
            saved.emplace_back(name, qgetenv(name));
        }
        savedWorkingFolder = QDir::currentPath();
        // The fallback is the relative path "logs", so the working folder has to be the temporary
        // one, or the test would create folders elsewhere.
        QDir::setCurrent(folder.path());
    }
    void TearDown() override {
        for (const auto &[name, value] : saved) {
            qputenv(name, value);
        }
        QDir::setCurrent(savedWorkingFolder);
    }
    std::vector<std::pair<const char *, QByteArray>> saved;
    QString savedWorkingFolder;
    TempFolder folder;
};

TEST_F(LogDirChoiceTest, UsesLocalAppDataThenTheXdgDataFolder) {
    qputenv("LOCALAPPDATA", folder.file("lad").toUtf8());
    EXPECT_EQ(AppLogger::chooseLogDir(), folder.file("lad/brisk_ledger/logs"));
    EXPECT_TRUE(QDir(folder.file("lad/brisk_ledger/logs")).exists());

    qputenv("LOCALAPPDATA", "");
    qputenv("XDG_DATA_HOME", folder.file("xdg").toUtf8());
    EXPECT_EQ(AppLogger::chooseLogDir(), folder.file("xdg/brisk_ledger/logs"));
}

TEST_F(LogDirChoiceTest, FallsBackToTheWorkingFolderThenBesideTheExecutable) {
    // With none of the three variables set, the result is the relative "logs", created under the
    // temporary working folder.
    qunsetenv("LOCALAPPDATA");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(AppLogger::chooseLogDir(), "logs");
    EXPECT_TRUE(QDir(folder.file("logs")).exists());

    // A data folder under a plain file cannot be created.
    qputenv("LOCALAPPDATA", folder.write("plain-file").toUtf8());
    const QString besideExecutable = QCoreApplication::applicationDirPath() + "/logs";
    // Recorded before the choice, which may create the folder, so that the cleanup removes it only
    // if this test made it.
    const bool existed = QDir(besideExecutable).exists();
    // The "logs" folder from the step above still exists under the working folder, yet it is not
    // chosen: a data folder that is named but cannot be created leads straight to the executable's
    // folder.
    EXPECT_EQ(AppLogger::chooseLogDir(), besideExecutable);
    if (!existed) {
        QDir(besideExecutable).removeRecursively();
    }
}

TEST(AppLoggerInit, SetsUpOneLoggerInTheDataFolderAndLogsItsFolder) {
    // Holds only while nothing in this process has called init; the other tests here build their
    // loggers directly and leave instance() null.
    ASSERT_EQ(AppLogger::instance(), nullptr);
    QCoro::waitFor(AppLogger::init());
    AppLogger *logger = AppLogger::instance();
    ASSERT_NE(logger, nullptr);
    const QString expectedDir = qEnvironmentVariable("LOCALAPPDATA") + "/brisk_ledger/logs";
    EXPECT_EQ(logger->logDir(), expectedDir);
    const QStringList lines = linesOf(logger->currentLogFile());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(withoutTime(lines[0]),
              "INFO [AppLogger] UID=- | 日志目录: " + QDir(expectedDir).absolutePath());

    // A second init keeps the existing logger, so a pointer taken from instance() earlier still
    // refers to the current one.
    QCoro::waitFor(AppLogger::init());
    EXPECT_EQ(AppLogger::instance(), logger);
}
