// A batched `execute --all` while the disk of the data folder and of the rule's folders fills up:
// the answer names every item and the cause, and the moves made while the store refused their
// records are recorded, their tasks closed, once there is room again. The small disk is a file
// system in memory, mounted over the data folder in a child process of this test program that has
// a mount namespace of its own; the command line reaches the window's port as a user's would.
#include "data/repositories/rule_repository.h"
#include "services/cli/cli_ipc_server.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/engine/kill_test_sorting.h"
#include "support/host_process.h"
#include "support/private_mounts.h"
#include "../tools/tool_service_fixture.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quillmarsh::test {
namespace {

using Json = cli_ipc::Json;

const char *const kChildVariable = "QUILLMARSH_FULL_DISK_ROAD_CHILD";
constexpr int64_t kDiskBytes = 16 * 1024 * 1024;
constexpr int kFiles = 1000;

bool isChild() { return !qEnvironmentVariable(kChildVariable).isEmpty(); }

QString dataFolder() { return TestEnvironment::root() + QStringLiteral("/localappdata"); }

// Mounted before the program's services open their store in the data folder; detached at the
// end, so the child's data folder can be removed.
struct SmallDataDisk {
    SmallDataDisk() {
        if (isChild()) {
            mountSmallFileSystem(dataFolder(), kDiskBytes);
        }
    }
    ~SmallDataDisk() {
        if (isChild()) {
            ::umount2(QFile::encodeName(dataFolder()).constData(), MNT_DETACH);
        }
    }
};

// Writes the file until the disk has no room left.
void fillDisk(const QString &path) {
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray chunk(64 * 1024, 'x');
    while (file >= 0 && ::write(file, chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
    }
    ::close(file);
}

class FullDiskRoad : public SmallDataDisk, public ToolServiceFixture {};

TEST_F(FullDiskRoad, ABatchThatFillsTheDiskAnswersEveryItemAndRecordsEachMoveOnceThereIsRoom) {
    if (!isChild()) {
        return;
    }
    CliCommandHandler handler{tools};
    CliIpcServer server([&handler](Json request) { return handler.handle(std::move(request)); });
    awaitTask(server.start());
    const QString in = dataFolder() + QStringLiteral("/files/in");
    const QString out = dataFolder() + QStringLiteral("/files/out");
    QDir().mkpath(in);
    QDir().mkpath(out);
    for (int i = 0; i < kFiles; ++i) {
        QFile file(in + QStringLiteral("/f%1.pdf").arg(i, 4, 10, QLatin1Char('0')));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(512, 'p'));
    }
    Rule rule = test::sortRule(in, out, uid);
    rule.uuid = ToolService::_newUuid();
    RuleRepository(db.store()).saveRule(rule);

    // The disk fills once the first batch is renamed, so later journals find no room.
    const QString filler = dataFolder() + QStringLiteral("/filler");
    std::atomic<bool> batchDone = false;
    std::thread fill([&] {
        while (!batchDone && QDir(out).isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        fillDisk(filler);
    });
    const HostRun run = runHost({"auto-rules", "execute", "--uuid", rule.uuid, "--all", "--confirm"});
    batchDone = true;
    fill.join();
    const Json batch = Json::parse(run.out.toStdString());

    ASSERT_TRUE(batch.contains("items")) << batch.dump();
    EXPECT_EQ(batch["processed_count"], kFiles);
    // Moves made while the store refused their records are answered as such, with the cause.
    int unrecorded = 0;
    for (const Json &item : batch["items"]) {
        if (item["status"] != "error") {
            continue;
        }
        const std::string message = item.contains("error") ? item["error"]["message"].get<std::string>()
                                                           : item["result"]["error_message"].get<std::string>();
        EXPECT_NE(message.find("No space left on the disk that holds the store"), std::string::npos) << message;
        unrecorded += message.starts_with("The file was moved, but the store could not take its record.");
    }
    EXPECT_GT(unrecorded, 0) << batch.dump();

    ASSERT_TRUE(QFile::remove(filler));
    const auto settled = [&] {
        return db.store().fileIntents().select(SqlFilter()).isEmpty() &&
               db.store().taskAudits().select(SqlFilter().equals("status", QStringLiteral("running"))).isEmpty();
    };
    const auto leftOpen = [&] {
        std::string open;
        for (const FileIntent &intent : db.store().fileIntents().select(SqlFilter())) {
            open += "intent " + intent.kind.toStdString() + " " + intent.phase.toStdString() + " " +
                    intent.sourcePath.toStdString() + "\n";
        }
        for (const TaskAudit &task : db.store().taskAudits().select(SqlFilter().equals("status", QStringLiteral("running")))) {
            open += "running task " + task.taskId.toStdString() + " " + task.entryPath.toStdString() + "\n";
        }
        return open;
    };
    EXPECT_TRUE(waitUntil(settled, 60000)) << leftOpen();
    const QStringList moved = QDir(out).entryList(QDir::Files);
    EXPECT_EQ(moved.size() + QDir(in).entryList(QDir::Files).size(), kFiles);
    for (const QString &name : moved) {
        const QList<OperationLog> records =
            db.store().operationLogs().select(SqlFilter().equals("targetPath", out + u'/' + name));
        EXPECT_EQ(records.size(), 1) << name.toStdString();
    }
    for (const Json &item : batch["items"]) {
        if (item["status"] == "success") {
            const QString path = QString::fromStdString(item["file_path"].get<std::string>());
            EXPECT_TRUE(moved.contains(QFileInfo(path).fileName())) << item.dump();
        }
    }
}

TEST(FullDiskRoadInNamespace, ABatchThatFillsTheDiskAnswersEveryItemAndRecordsEachMoveOnceThereIsRoom) {
    expectPassesWithPrivateMounts(QStringLiteral("FullDiskRoad.*"), kChildVariable);
}

} // namespace
} // namespace quillmarsh::test
