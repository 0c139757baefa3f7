// The window process over a database another program holds locked, or that takes no new rule: it
// keeps answering and says which store is busy, and it starts whatever the seed of the built-in
// protection rules does.
#include "data/services/database_service.h"
#include "platform/data_folder.h"
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_runner.h"
#include "support/await_task.h"
#include "support/held_store_lock.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

bool running() {
    return test::awaitTask(CliIpcClient::isServerRunning());
}

QString newestLog() {
    QDir logs(platform::appDataFolder() + QStringLiteral("/logs"));
    const QStringList names = logs.entryList({QStringLiteral("App-*.log")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : QString::fromUtf8(test::readFile(logs.filePath(names.last())));
}

// A window process of the built executable, stopped at the end of the test.
struct Window {
    QProcess process;

    Window() {
        process.setProcessEnvironment(test::offScreen());
        process.start(test::hostExecutable(), {});
    }
    ~Window() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGTERM);
            process.waitForFinished(30000);
        }
    }
};

QStringList createRule(const QString &folder) {
    return {"auto-rules", "create", "--name", "Busy", "--source", folder, "--condition", "ext:txt", "--action",
            "copy:" + folder + "/out"};
}

// An answer of the window process, with the time it took from the request's sending: measured in
// this process, so that no process start is counted.
struct TimedAnswer {
    Json json;
    qint64 ms = 0;
};

QCoro::Task<TimedAnswer> timedSend(Json request) {
    QElapsedTimer taken;
    taken.start();
    QCoro::Task<IpcAnswer> sending = CliIpcClient::send(std::move(request));
    const IpcAnswer answer = co_await sending;
    co_return TimedAnswer{Json::parse(answer.text.toStdString(), nullptr, false), taken.elapsed()};
}

qint64 timedPing() {
    QElapsedTimer taken;
    taken.start();
    EXPECT_TRUE(running());
    return taken.elapsed();
}

TEST(StoreBusy, TheWindowKeepsAnsweringAndAWriteNamesTheBusyStore) {
    ASSERT_FALSE(running());
    Window window;
    ASSERT_TRUE(test::waitUntil(running));
    const test::TempFolder files;
    const QStringList create = createRule(files.path());
    const std::optional<Json> request = CliRunner::_buildAutoRulesRequest(
        QStringLiteral("create"), CliRunner::_parseArgs(create.mid(2)));
    ASSERT_TRUE(request);

    test::HeldStoreLock lock;
    QCoro::Task<TimedAnswer> creating = timedSend(*request);
    // All the while the write awaits the lock, the window answers a ping and a status at once.
    int rounds = 0;
    while (!creating.isReady()) {
        EXPECT_LT(timedPing(), 500);
        const TimedAnswer status = test::awaitTask(timedSend(Json{{"command", "status"}}));
        EXPECT_LT(status.ms, 500);
        EXPECT_EQ(status.json["data"]["app_running"], true) << status.json.dump();
        ++rounds;
    }
    EXPECT_GE(rounds, 2);
    const TimedAnswer refused = test::awaitTask(std::move(creating));
    EXPECT_LT(refused.ms, 3500);
    EXPECT_EQ(refused.json["error"]["code"], "INTERNAL_ERROR") << refused.json.dump();
    const std::string message = refused.json["error"]["message"].get<std::string>();
    EXPECT_NE(message.find("The store is busy"), std::string::npos) << message;
    EXPECT_NE(message.find(test::HeldStoreLock::storeFile().toStdString()), std::string::npos) << message;

    lock.release();
    const test::HostRun created = test::runHost(create, test::noDisplay());
    EXPECT_EQ(Json::parse(created.out.toStdString())["status"], "created") << created.out.toStdString();
}

TEST(StoreBusy, ASeedOfTheBuiltInProtectionThatFailsDoesNotStopTheStart) {
    ASSERT_FALSE(running());
    {
        // A store without rules that takes no new one, as a full disk would.
        DatabaseService database;
        database.init();
        database.store().connection().exec("DELETE FROM \"Rule\"");
        database.store().connection().exec("CREATE TRIGGER refuse_rules BEFORE INSERT ON \"Rule\" BEGIN SELECT "
                                           "RAISE(ABORT, 'database or disk is full'); END;");
    }
    Window window;
    EXPECT_TRUE(test::waitUntil(running)) << window.process.readAllStandardError().toStdString();
    const QString log = newestLog();
    EXPECT_TRUE(log.contains(QStringLiteral("种子化内置保护规则失败"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("database or disk is full"))) << log.toStdString();
}

} // namespace
