// Task audits and rollback attempts: storing, finding by task id per owner, the newest 1000, and
// reading the operation log ids.
#include "data/repositories/execution_task_repository.h"
#include "data/store_fixture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

// Each test gets a fresh store, writes through the repository or straight into a table, and reads
// the result back through the other side or the repository. The log test swaps in a message
// handler; Qt takes a plain function there, so the captured lines need this shared list. A test
// that uses it must clear it first and put the previous handler back.
QStringList g_debugLines;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtDebugMsg) {
        g_debugLines.append(message);
    }
}

TaskAudit audit(const QString &taskId, const QString &uid, int64_t createdSecs = 0) {
    TaskAudit a;
    a.taskId = taskId;
    a.uid = uid;
    a.createdAt = DateTime::fromUtcMicros(createdSecs * 1000000);
    return a;
}

class ExecutionTaskRepositoryTest : public ::testing::Test {
protected:
    test::OpenStore s;
    ExecutionTaskRepository repo{s.store()};
};

TEST_F(ExecutionTaskRepositoryTest, AuditOfTheOwnerByExactTaskIdAndKnownTaskIdReplaces) {
    TaskAudit first = audit("T1", "u");
    repo.saveTaskAudit(first);
    TaskAudit second = audit("T1", "u");
    second.rollbackStatus = "rolled_back";
    repo.saveTaskAudit(second);
    // Ids can differ only because saving writes the assigned id back into its argument. The second
    // audit took the place of the first under a new id, so first.id no longer names a stored
    // record.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(s.store().taskAudits().count(), 1);

    const std::optional<TaskAudit> found = repo.getTaskAudit("T1", "u");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, second);
    EXPECT_FALSE(repo.getTaskAudit("t1", "u"));
    EXPECT_FALSE(repo.getTaskAudit("T1", "v"));

    TaskRollbackAttempt attempt;
    attempt.rollbackAttemptId = "rba_1";
    repo.saveRollbackAttempt(attempt);
    TaskRollbackAttempt again = attempt;
    // With the id reset, only rollbackAttemptId can tie this copy to the stored attempt.
    again.id = kAutoAssignId;
    again.status = "rolled_back";
    repo.saveRollbackAttempt(again);
    const QList<TaskRollbackAttempt> attempts = s.store().taskRollbackAttempts().select();
    ASSERT_EQ(attempts.size(), 1);
    EXPECT_EQ(attempts[0].status, "rolled_back");
}

TEST_F(ExecutionTaskRepositoryTest, ListsTheOwnersNewestThousand) {
    s.store().write([&] {
        for (int i = 0; i < 1001; ++i) {
            TaskAudit a = audit(QStringLiteral("t%1").arg(i), "u", i);
            s.store().taskAudits().put(a);
        }
        // Newest of all records. If the limit were applied before the owner filter, this one would
        // use up a place and only 999 would be listed.
        TaskAudit foreign = audit("other", "v", 5000);
        s.store().taskAudits().put(foreign);
    });
    const QList<TaskAudit> listed = repo.listTaskAudits("u");
    ASSERT_EQ(listed.size(), 1000);
    // The owner has 1001 records at seconds 0 to 1000, so the limit drops just t0, the oldest.
    EXPECT_EQ(listed.first().taskId, "t1000");
    EXPECT_EQ(listed.last().taskId, "t1");
}

TEST_F(ExecutionTaskRepositoryTest, ReadsOperationLogIdsAndLogsUndecodableText) {
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
    TaskAudit a;
    // Whole numbers and numeric strings are kept in order, duplicates included; "x", 4.5 and null
    // are skipped, giving 3, 7, 3.
    a.operationLogIdsJson = R"([3, "7", "x", 4.5, null, 3])";
    const std::vector<int64_t> ids = repo.readOperationLogIds(a);
    const std::vector<int64_t> object = ExecutionTaskRepository::_readIntList("{}");
    // Copied before the broken text is read, to show that skipped elements and a non-array value
    // log nothing.
    const QStringList quiet = g_debugLines;
    const std::vector<int64_t> broken = ExecutionTaskRepository::_readIntList("[1,");
    // Restored before the checks, because a failing ASSERT returns at once and would leave the
    // capture installed for later tests.
    qInstallMessageHandler(previous);

    EXPECT_EQ(ids, (std::vector<int64_t>{3, 7, 3}));
    EXPECT_TRUE(object.empty());
    EXPECT_TRUE(quiet.isEmpty());
    EXPECT_TRUE(broken.empty());
    ASSERT_EQ(g_debugLines.size(), 1);
    EXPECT_TRUE(g_debugLines[0].startsWith("[ExecutionTaskRepository] 解析操作日志 ID 列表失败: "))
        << g_debugLines[0].toStdString();
}

} // namespace
} // namespace quillmarsh
