// Crash reporting over real HTTP to the stand-in: titles, one report per title and version,
// masked texts, the hooks, and the markers a crash leaves behind.
#include "core/crash_report_hook.h"
#include "core/detached_task.h"
#include "data/services/settings_store.h"
#include "platform/os_version.h"
#include "platform/process_identity.h"
#include "services/cloud/crash_report_content.h"
#include "services/cloud/crash_reporter.h"
#include "support/local_cloud_fixture.h"

#include <QDeadlineTimer>
#include <qcoro/qcorotimer.h>
#include <QDir>

#include <stdexcept>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// A title is the run of letters, digits and underscores that opens the message, then "@", then the
// class part of the first stack line shaped like "at Class.method (place)". So "#0 main" is passed
// over and "at Parser.parse (parser.cpp:12)" gives "Parser". A message that opens with a blank or
// a sign yields "UnknownError", and a stack without such a line yields "unknown".
TEST(CrashReportContent, TitleIsTheLeadingWordAndTheFirstFrame) {
    struct Case {
        const char *message;
        const char *stack;
        const char *title;
    };
    for (const Case &c : {
             Case{"FormatException: bad digit", "#0 main\nat Parser.parse (parser.cpp:12)\nat Main.run (m.cpp:3)",
                  "FormatException@Parser"},
             Case{"Exception: boom", "", "Exception@unknown"},
             Case{" leading blank", "at A.b (a.cpp:1)", "UnknownError@A"},
             Case{"!bang", "no parenthesis. here\n(no dotted name)\nat Later.one (l.cpp:9)", "UnknownError@Later"},
             Case{"Type_Error2 x", "(nothing)", "Type_Error2@unknown"},
         }) {
        EXPECT_EQ(crash_report::unhandledErrorTitle(c.message, c.stack), c.title) << c.message;
    }
}

TEST(CrashReportContent, EveryReportedTextIsMasked) {
    // The detail mixes a query parameter, a JSON member, a bare pair and a camel-case key. Only
    // the values are replaced: keys, quotes and separators stay, and "a=1" passes untouched
    // because its key is not a sensitive one. The stack is given but empty, so its "stack_trace: "
    // line still appears.
    const QString body = crash_report::businessErrorBody(
        "ApiClient", "Authorization: Bearer abc.def-1 failed",
        QStringLiteral(R"(url?token=value&a=1 body {"password":"hunter2"} code=4711 accessToken=zzz)"), QString());
    EXPECT_EQ(body, QStringLiteral("error_context: ApiClient\n"
                                   "error_message: Authorization: Bearer *** failed\n"
                                   R"(error_detail: url?token=***&a=1 body {"password":"***"} code=*** accessToken=***)"
                                   "\nstack_trace: \n"
                                   "os_version: ") +
                        platform::osVersionText());
    const QString crash = crash_report::unhandledErrorBody("qml", "Error: refresh_token=r1", "at A.b (a.cpp:2) pwd=1");
    EXPECT_TRUE(crash.startsWith("exception_type: Error\nexception_message: Error: refresh_token=***\n"
                                 "stack_trace: at A.b (a.cpp:2) pwd=***\nerror_layer: qml\nos_version: "))
        << crash.toStdString();
    // The architecture follows the pointer size of the running build, not of the machine: 8 bytes
    // read as x64, anything else as x86. It closes only the body of an unhandled error; a business
    // body ends with the system version.
    EXPECT_TRUE(crash.endsWith(sizeof(void *) == 8 ? "\nos_arch: x64" : "\nos_arch: x86"));
}

// The two optional parts follow different rules. A detail is left out when it is absent and also
// when it is present but empty, while a stack is left out only when it is absent.
TEST(CrashReportContent, BusinessBodyLeavesOutAnEmptyDetailAndAMissingStack) {
    EXPECT_EQ(crash_report::businessErrorBody("RuleEngine", "m", QString(), std::nullopt),
              "error_context: RuleEngine\nerror_message: m\nos_version: " + platform::osVersionText());
    EXPECT_EQ(crash_report::businessErrorBody("RuleEngine", "m", std::nullopt, QString("at R.x (r.cpp:1)")),
              "error_context: RuleEngine\nerror_message: m\nstack_trace: at R.x (r.cpp:1)\nos_version: " +
                  platform::osVersionText());
}

// Each test gets its own reporter over a marker folder inside the fixture's folder. Nothing is
// hooked up until a test calls start(), so the direct calls and the hooks can be tested apart.
class CrashReporterTest : public test::LocalCloudFixture {
protected:
    void SetUp() override {
        LocalCloudFixture::SetUp();
        // The callback reads the version field at the time of each call, so a test can play an
        // update by assigning a new text without building another reporter.
        reporter = std::make_unique<CrashReporter>(markers(), [this] { return version; });
        // Taken last, so that testLog() leaves out whatever was logged before and during the
        // set-up.
        logStart = logText().size();
    }

    // The log written by this test.
    QString testLog() const { return logText().mid(logStart); }

    // The version callback points into this fixture, so the reporter goes while the fixture is
    // still whole.
    void TearDown() override { reporter.reset(); }

    QString markers() const { return folder.file("crash_markers"); }

    // The crash reports the stand-in received, as sent.
    std::vector<Json> crashReports() const {
        std::vector<Json> reports;
        for (const auto &request : requestsTo("/api/v1/reports")) {
            // Other requests to the same path are not reports and would have no body of this shape
            // to parse.
            if (request.method == "POST") {
                reports.push_back(Json::parse(request.body.toStdString()));
            }
        }
        return reports;
    }

    // Runs the loop until count reports arrived (or a generous bound passed), then answers them.
    std::vector<Json> awaitReports(size_t count) const {
        const QDeadlineTimer bound(std::chrono::seconds(30));
        // Every pass parses the received requests again, then lets the loop work for up to 50 ms.
        // When the bound passes, the reports that did arrive are returned, so a shortfall shows up
        // in the caller's comparison rather than here.
        while (crashReports().size() < count && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return crashReports();
    }

    QStringList titles(const std::vector<Json> &reports) const {
        QStringList result;
        for (const Json &report : reports) {
            // Checked for every report on the way, so each test that compares titles also holds
            // the report type.
            EXPECT_EQ(report["type"], "crash");
            result.append(QString::fromStdString(report["title"].get<std::string>()));
        }
        return result;
    }

    void writeMarker(const QString &scope, const Json &marker) {
        QDir().mkpath(markers());
        // The scope is both the file name and, in the callers' JSON, a member; nothing here makes
        // the two agree. The file is flushed and closed when it goes out of scope, so the marker
        // is complete once this returns.
        QFile file(markers() + "/" + scope + ".marker");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(marker.dump()));
    }

    QString version = QStringLiteral("1.0.0");
    qsizetype logStart = 0;
    std::unique_ptr<CrashReporter> reporter;
};

QCoro::Task<void> failLater() {
    // The suspension lets startDetached() return first. The exception then rises from the event
    // loop, where no caller's try block could catch it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("boom");
}

// Reports are told apart by title alone. "again" has another message but the same context, so it
// makes the same title "BusinessError@RuleEngine" and is not sent.
TEST_F(CrashReporterTest, OneReportPerTitleUntilTheVersionChanges) {
    test::awaitTask(reporter->reportBusinessError("RuleEngine", "规则执行失败", QString("Exception: disk"),
                                                  QString("at RuleEngine.run (rule_engine.cpp:10)")));
    test::awaitTask(reporter->reportBusinessError("RuleEngine", "again"));
    test::awaitTask(reporter->reportBusinessError("WechatAuth", "code refused"));
    std::vector<Json> reports = crashReports();
    ASSERT_EQ(titles(reports), QStringList({"BusinessError@RuleEngine", "BusinessError@WechatAuth"}));
    EXPECT_EQ(reports[0]["content"], ("error_context: RuleEngine\nerror_message: 规则执行失败\n"
                                      "error_detail: Exception: disk\n"
                                      "stack_trace: at RuleEngine.run (rule_engine.cpp:10)\nos_version: " +
                                      platform::osVersionText())
                                         .toStdString());
    // The titles already sent are kept in the settings, in the order of sending.
    EXPECT_EQ(SettingsStore().getStringList("crash_reported_titles"),
              QStringList({"BusinessError@RuleEngine", "BusinessError@WechatAuth"}));

    version = QStringLiteral("1.0.1");
    test::awaitTask(reporter->reportBusinessError("RuleEngine", "after the update"));
    EXPECT_EQ(titles(crashReports()).count("BusinessError@RuleEngine"), 2);
    EXPECT_EQ(SettingsStore().getStringList("crash_reported_titles"), QStringList({"BusinessError@RuleEngine"}));
}

// Seven errors make four reports. The two detached failures share a title, as do the two interface
// errors, which leaves one each of those, the logged error and the awaited "Sentinel".
TEST_F(CrashReporterTest, TheLoggerAndTheHooksReachTheReporterOnceStarted) {
    reporter->start();
    // The logger's tag takes the place of the context, so the title comes out as if
    // reportBusinessError() had been called with "RuleEngine".
    AppLogger::instance()->error("RuleEngine", "执行失败", QString("Exception: locked"), std::nullopt, true);
    startDetached(QStringLiteral("Scanner"), failLater());
    startDetached(QStringLiteral("Scanner"), failLater());
    reporter->reportUiError("TypeError: Cannot read property 'x' of null", "qrc:/qml/pages/Main.qml", 12);
    reporter->reportUiError("TypeError: Cannot read property 'x' of null", "qrc:/qml/pages/Main.qml", 12);
    // A last, awaited report: everything started before it has been decided.
    test::awaitTask(reporter->reportBusinessError("Sentinel", "last"));
    // Decided does not mean delivered: the earlier requests may still be on their way when the
    // awaited one ends, so the loop runs on until four have arrived.
    const std::vector<Json> reports = awaitReports(4);
    const QStringList sent = titles(reports);
    ASSERT_EQ(sent.size(), 4) << sent.join(", ").toStdString();
    EXPECT_TRUE(sent.contains("BusinessError@RuleEngine"));
    EXPECT_TRUE(sent.contains("TypeError@Main"));
    // GoogleTest names a test's class after suite and test, joined by "_" and ending in "_Test",
    // so renaming this test changes the expected title. The frame is the place that called
    // startDetached(), not failLater(), where the exception was thrown.
    const QString platformTitle = "Exception@CrashReporterTest_TheLoggerAndTheHooksReachTheReporterOnceStarted_Test";
    ASSERT_TRUE(sent.contains(platformTitle)) << sent.join(", ").toStdString();
    for (const Json &report : reports) {
        const QString content = QString::fromStdString(report["content"].get<std::string>());
        if (report["title"] == platformTitle.toStdString()) {
            EXPECT_TRUE(content.contains("\nerror_layer: platform\n")) << content.toStdString();
            // The part after "@" is the class name again. The text stops before the line number,
            // so edits further up don't break the check.
            EXPECT_TRUE(content.contains("stack_trace: at " + platformTitle.section('@', 1) + ".TestBody (crash_reporter_secret_service_test.cpp:"))
                << content.toStdString();
        }
        if (report["title"] == "TypeError@Main") {
            // The frame is built from the file and line of the interface error. Its dotted name
            // "Main.qml" gives the "Main" in the title.
            EXPECT_TRUE(content.contains("stack_trace: at Main.qml (qrc:/qml/pages/Main.qml:12)\nerror_layer: qml\n"))
                << content.toStdString();
        }
    }
}

TEST_F(CrashReporterTest, LeftoverMarkersAreLoggedReportedOnceAndRemoved) {
    writeMarker("wechat_webview_create",
                {{"scope", "wechat_webview_create"}, {"pid", 2147483647}, {"time", "2024-05-01T10:00:00.000"},
                 {"version", "0.9.0"}});
    // This marker carries the running process's own id and is still expected among the leftovers,
    // so the id does not exempt a marker.
    writeMarker("native.render.firstFrame",
                {{"scope", "native.render.firstFrame"}, {"pid", platform::currentProcessId()},
                 {"time", "2024-05-01T11:00:00.000"}, {"version", "0.9.0"}});
    // With only a scope, the time and the version are logged as "unknown".
    writeMarker("bare", {{"scope", "bare"}});
    // An unreadable marker gets no line in the log, yet it has to be removed like the others, or
    // the folder could not go.
    QFile broken(markers() + "/broken.marker");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();

    // The log and the folder are checked without running the event loop, so start() has to finish
    // with the markers before it returns.
    reporter->start();

    QStringList lines;
    for (const QString &line : testLog().split('\n')) {
        if (line.contains("ERROR [CrashMarker]")) {
            lines.append(line.section(" | ", 1));
        }
    }
    // The order in which the folder lists its files is not part of the rule, so the lines are
    // sorted before they are compared.
    lines.sort();
    EXPECT_EQ(lines, QStringList({"检测到上次崩溃标记: scope=bare, time=unknown, version=unknown",
                                  "检测到上次崩溃标记: scope=native.render.firstFrame, time=2024-05-01T11:00:00.000, "
                                  "version=0.9.0",
                                  "检测到上次崩溃标记: scope=wechat_webview_create, time=2024-05-01T10:00:00.000, "
                                  "version=0.9.0"}));
    EXPECT_FALSE(QFileInfo::exists(markers()));
    test::awaitTask(reporter->reportBusinessError("Sentinel", "last"));
    // Three logged markers share the title "BusinessError@CrashMarker" and so make one report;
    // with "Sentinel" that is two. Sorting keeps the order of arrival out of the comparison.
    QStringList sent = titles(awaitReports(2));
    sent.sort();
    EXPECT_EQ(sent, QStringList({"BusinessError@CrashMarker", "BusinessError@Sentinel"}));
}

TEST_F(CrashReporterTest, ScopesWriteAndRemoveTheirMarkerAndAnEmptyCheckKeepsTheFolder) {
    reporter->enterScope("wechat_webview_create");
    const QByteArray written = test::readFile(markers() + "/wechat_webview_create.marker");
    const Json marker = Json::parse(written.toStdString());
    // The JSON type keeps its members in the order read, so this compares the order of the keys in
    // the file as well as their names.
    Json keys = Json::array();
    for (auto entry = marker.begin(); entry != marker.end(); ++entry) {
        keys.push_back(entry.key());
    }
    EXPECT_EQ(keys, Json({"scope", "pid", "time", "version"}));
    EXPECT_EQ(marker["pid"], platform::currentProcessId());
    EXPECT_EQ(marker["version"], "1.0.0");
    reporter->exitScope("wechat_webview_create");
    EXPECT_FALSE(QFileInfo::exists(markers() + "/wechat_webview_create.marker"));

    // The folder is left over from the closed scope but holds no marker. start() then keeps it and
    // logs nothing, whereas it removes a folder in which it found markers.
    reporter->start();
    EXPECT_TRUE(QFileInfo(markers()).isDir());
    EXPECT_FALSE(testLog().contains("[CrashMarker]"));
}

} // namespace
