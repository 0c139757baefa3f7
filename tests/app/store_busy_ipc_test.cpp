// The window process over a database another program holds locked, or that takes no new rule: it
// keeps answering and says which store is busy, and it starts whatever the seed of the built-in
// protection rules does.
#include "data/services/database_service.h"
#include "platform/data_folder.h"
#include "services/cli/cli_ipc_client.h"
#include "support/await_task.h"
#include "support/held_store_lock.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QDir>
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

TEST(StoreBusy, TheWindowKeepsAnsweringAndAWriteNamesTheBusyStore) {
    ASSERT_FALSE(running());
    Window window;
    ASSERT_TRUE(test::waitUntil(running));
    const test::TempFolder files;

    test::HeldStoreLock lock;
    QProcess creating;
    creating.setProcessEnvironment(test::noDisplay());
    creating.start(test::hostExecutable(), createRule(files.path()));
    ASSERT_TRUE(creating.waitForStarted());
    // All the while the write waits for the lock, the window answers within the ping's own time-out.
    int pings = 0;
    while (creating.state() != QProcess::NotRunning) {
        ASSERT_TRUE(running()) << "no answer after " << pings << " pings";
        test::waitUntil([] { return false; }, 100);
        if (++pings == 2) {
            const test::HostRun status = test::runHost({QStringLiteral("status")}, test::noDisplay());
            EXPECT_EQ(Json::parse(status.out.toStdString())["data"]["app_running"], true) << status.out.toStdString();
        }
    }
    EXPECT_GE(pings, 2);
    const Json refused = Json::parse(creating.readAllStandardOutput().toStdString());
    EXPECT_EQ(refused["error"]["code"], "INTERNAL_ERROR") << refused.dump();
    const std::string message = refused["error"]["message"].get<std::string>();
    EXPECT_NE(message.find("The store is busy"), std::string::npos) << message;
    EXPECT_NE(message.find(test::HeldStoreLock::storeFile().toStdString()), std::string::npos) << message;

    lock.release();
    const test::HostRun created = test::runHost(createRule(files.path()), test::noDisplay());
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
