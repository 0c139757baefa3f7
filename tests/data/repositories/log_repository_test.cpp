// Operation logs of one user: filters, paging, counts, statistics and clearing.
#include "data/repositories/log_repository.h"
#include "data/store_fixture.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>

namespace quillmarsh {
namespace {

// Covers reading, counting and clearing one user's operation logs, with records of a second user
// mixed in to show that owners stay apart. Times are seconds after a fixed base instant, so
// expected orders don't depend on the clock, except where today's counts are tested. Most records
// are put straight into the table, because addLog would overwrite the chosen time. The last tests
// compare the counts kept in the database with real scans, also after a rollback and after
// reopening a file that lacks them.
DateTime at(int64_t secs) {
    return DateTime::fromUtcMicros(1700000000000000 + secs * 1000000);
}

class LogRepositoryTest : public ::testing::Test {
protected:
    // Stores a record with a chosen time, as addLog would at that moment.
    OperationLog put(const QString &uid, const DateTime &at, const QString &ruleName = "rule",
                     ActionType type = ActionType::moveFile, bool success = true,
                     const QString &source = "/s") {
        OperationLog log;
        log.uid = uid;
        log.timestamp = at;
        log.ruleName = ruleName;
        // Derived from the name so that a test can look a rule up without storing its uuid: rule r
        // gets uuid-r.
        log.ruleUuid = "uuid-" + ruleName;
        log.actionType = type;
        log.success = success;
        log.sourcePath = source;
        s.store().operationLogs().put(log);
        return log;
    }
    static QList<int64_t> ids(const QList<OperationLog> &logs) {
        QList<int64_t> out;
        for (const OperationLog &l : logs) {
            out.append(l.id);
        }
        return out;
    }

    test::OpenStore s;
    LogRepository repo{s.store()};
};

TEST_F(LogRepositoryTest, AddLogStampsTheTimeAndStoringAgainKeepsTheId) {
    OperationLog log;
    log.uid = "u";
    // A time that addLog must overwrite; the later comparison with the epoch would fail if it were
    // kept.
    log.timestamp = DateTime::epoch();
    const int64_t id = repo.addLog(log);
    EXPECT_EQ(id, log.id);
    const DateTime first = log.timestamp;
    EXPECT_GT(first, DateTime::epoch());
    // The record now carries its id, so adding it again must replace the stored one: same id,
    // count still 1, new time stamp.
    log.undone = true;
    EXPECT_EQ(repo.addLog(log), id);
    EXPECT_EQ(repo.getTotalLogCount("u"), 1);
    const OperationLog back = repo.getLogs(10, "u").at(0);
    EXPECT_TRUE(back.undone);
    EXPECT_GE(back.timestamp, first);
}

// One row of the filter table. The function changes a default filter, so fields it doesn't touch
// place no restriction.
struct FilterCase {
    const char *what;
    std::function<void(LogFilter &)> set;
    QStringList expectedRules; // newest first
};

class LogFilterTest : public LogRepositoryTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(LogFilterTest, KeepsOnlyMatchingRecordsOfTheUser) {
    put("u", at(1), "Daily backup", ActionType::copyFile, true, "/home/Ärger/a.txt");
    put("u", at(2), "BACKUP old", ActionType::moveFile, false, "/tmp/b.txt");
    put("u", at(3), "photos", ActionType::moveFile, true, "/home/x%_y");
    put("u", at(4), "50% off", ActionType::deleteFile, true, "/p");
    // Would match several of the filters, such as the rule name, the action type and the source
    // text, so it shows up in the results if the owner is ignored.
    put("v", at(5), "Backup of v", ActionType::copyFile, true, "/home/Ärger/v");
    QStringList rules;
    LogFilter filter;
    GetParam().set(filter);
    for (const OperationLog &l : repo.getLogs(50, "u", filter)) {
        rules.append(l.ruleName);
    }
    EXPECT_EQ(rules, GetParam().expectedRules) << GetParam().what;
}

// Unescaped, x%_ would act as a pattern and also match the sources ending in .txt. An empty rule
// name counts as no filter, and a start at second 2 drops the record of exactly that second. Tests
// are named by index because the descriptions contain spaces, which test names don't allow.
INSTANTIATE_TEST_SUITE_P(
    Filters, LogFilterTest,
    ::testing::Values(
        FilterCase{"none", [](LogFilter &) {}, {"50% off", "photos", "BACKUP old", "Daily backup"}},
        FilterCase{"rule name ignoring case",
                   [](LogFilter &f) { f.ruleName = "Backup"; },
                   {"BACKUP old", "Daily backup"}},
        FilterCase{"empty rule name",
                   [](LogFilter &f) { f.ruleName = ""; },
                   {"50% off", "photos", "BACKUP old", "Daily backup"}},
        FilterCase{"percent is no wildcard", [](LogFilter &f) { f.ruleName = "0%"; }, {"50% off"}},
        FilterCase{"underscore is no wildcard", [](LogFilter &f) { f.sourcePath = "x%_"; }, {"photos"}},
        FilterCase{"source ignoring case beyond ASCII",
                   [](LogFilter &f) { f.sourcePath = "äRGER"; },
                   {"Daily backup"}},
        FilterCase{"action type", [](LogFilter &f) { f.actionType = "copyFile"; }, {"Daily backup"}},
        FilterCase{"unknown action type filters as moveFile",
                   [](LogFilter &f) { f.actionType = "CopyFile"; },
                   {"photos", "BACKUP old"}},
        FilterCase{"failures", [](LogFilter &f) { f.success = false; }, {"BACKUP old"}},
        FilterCase{
            "strictly after the start", [](LogFilter &f) { f.startDate = at(2); }, {"50% off", "photos"}},
        FilterCase{"all together",
                   [](LogFilter &f) {
                       // The name leaves two records and success removes the failed "BACKUP old".
                       // The start time excludes nothing here but must combine with the others.
                       f.ruleName = "backup";
                       f.success = true;
                       f.startDate = at(0);
                   },
                   {"Daily backup"}}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(LogRepositoryTest, PagesNewestFirstWithLimitAndOffset) {
    QList<int64_t> t;
    for (int i = 1; i <= 6; ++i) {
        t.append(put("u", at(i)).id);
    }
    LogFilter from2;
    from2.offset = 2;
    // The list t runs from oldest to newest. The offset skips t[5] and t[4], then the limit takes
    // the next three.
    EXPECT_EQ(ids(repo.getLogs(3, "u", from2)), (QList<int64_t>{t[3], t[2], t[1]}));
    // One more than a page tells whether more records exist.
    EXPECT_EQ(repo.getLogs(5 + 1, "u").size(), 6);
    LogFilter from4;
    from4.offset = 4;
    // Six records less an offset of 4 leave two. That is fewer than the three asked for, so there
    // is no further page.
    EXPECT_EQ(repo.getLogs(2 + 1, "u", from4).size(), 2);

    for (int i = 7; i <= 20; ++i) {
        put("u", at(i));
    }
    const QList<OperationLog> recent = repo.getRecentLogs("u");
    // Without a limit argument the newest eight are returned, here seconds 20 down to 13.
    ASSERT_EQ(recent.size(), 8);
    EXPECT_EQ(recent.first().timestamp, at(20));
    EXPECT_EQ(recent.last().timestamp, at(13));
}

TEST_F(LogRepositoryTest, TodayCountsStartStrictlyAfterLocalMidnight) {
    const DateTime midnight = LogRepository::startOfToday();
    EXPECT_EQ(midnight.toQDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    put("u", midnight.addSecs(-60), "yesterday");
    // Exactly at midnight, so it is not part of today, while the record one microsecond later is.
    put("u", midnight, "midnight");
    put("u", midnight.addSecs(1), "today", ActionType::moveFile, true);
    put("u", midnight.addMicros(1), "today failed", ActionType::moveFile, false);
    put("v", midnight.addSecs(5), "other user");
    EXPECT_EQ(repo.getTodayLogCount("u"), 2);
    EXPECT_EQ(repo.getTodaySuccessCount("u"), 1);
    EXPECT_EQ(repo.getLogCount("u"), 4);
    EXPECT_EQ(repo.getTotalLogCount("u"), 4);
    // Counts over all days: yesterday, midnight and today succeeded, and only "today failed" did
    // not.
    EXPECT_EQ(repo.getSuccessCount("u"), 3);
}

TEST_F(LogRepositoryTest, StatisticsOfOneRule) {
    const nlohmann::ordered_json none = repo.getStatsByRuleUuid("uuid-never", "u");
    // A rule without records gives zeros and a null time. Comparing the dumped text also fixes the
    // key order, which ordered_json preserves.
    EXPECT_EQ(none.dump(), R"({"total":0,"success":0,"failed":0,"lastExecutedAt":null})");

    put("u", at(1), "r", ActionType::moveFile, true);
    // This record and the next share a millisecond and the later one is stored first. The last
    // time must therefore be chosen by microseconds, not by insertion order.
    put("u", DateTime::fromUtcMicros(1710408413589793), "r", ActionType::moveFile, false);
    put("u", DateTime::fromUtcMicros(1710408413589000), "r", ActionType::moveFile, true);
    // The same rule uuid under another owner; counting it would make the total 4.
    put("v", at(9999999), "r");
    const nlohmann::ordered_json stats = repo.getStatsByRuleUuid("uuid-r", "u");
    EXPECT_EQ(stats["total"], 3);
    EXPECT_EQ(stats["success"], 2);
    EXPECT_EQ(stats["failed"], 1);
    // The expected text has local time down to milliseconds, then the three microsecond digits, so
    // the fraction reads .589793.
    EXPECT_EQ(QString::fromStdString(stats["lastExecutedAt"].get<std::string>()),
              DateTime::fromUtcMicros(1710408413589793).toQDateTime().toString("yyyy-MM-ddTHH:mm:ss.zzz") +
                  "793");
}

TEST_F(LogRepositoryTest, LogsByIdsInListOrderOfTheOwnerOnly) {
    EXPECT_TRUE(repo.getLogsByIds({}, "u").isEmpty());
    const int64_t a = put("u", at(1)).id;
    const int64_t b = put("u", at(2)).id;
    const int64_t foreign = put("v", at(3)).id;
    // The result follows the requested list and not time: b appears twice, as asked, while the
    // unknown 999 and the other user's record are skipped.
    EXPECT_EQ(ids(repo.getLogsByIds({b, 999, a, b, foreign}, "u")), (QList<int64_t>{b, a, b}));
}

TEST_F(LogRepositoryTest, ClearAllLogsOfOneUser) {
    put("u1", at(1));
    put("u1", at(2));
    put("u2", at(3));
    OperationLog ownerless;
    s.store().operationLogs().put(ownerless);
    EXPECT_EQ(repo.clearAllLogs("u1"), 2);
    EXPECT_EQ(repo.getTotalLogCount("u1"), 0);
    EXPECT_EQ(repo.getTotalLogCount("u2"), 1);
    // What remains is u2's record and the one without an owner, which clearing a user must not
    // touch.
    EXPECT_EQ(s.store().operationLogs().count(), 2);
}

// The owner counts are kept by the store rather than scanned; they must equal a scan after every
// kind of write, after a write that rolls back, and in a file written before they were kept.
class LogCountTest : public LogRepositoryTest {
protected:
    // Compares the repository's counts with filtered counts over the log table itself, for both
    // owners, so call it after each write under test.
    void expectCountsMatchAScan() {
        for (const QString uid : {"u", "v"}) {
            const SqlFilter owner = SqlFilter().equals("uid", uid);
            EXPECT_EQ(repo.getTotalLogCount(uid), s.store().operationLogs().count(owner)) << uid.toStdString();
            EXPECT_EQ(repo.getSuccessCount(uid),
                      s.store().operationLogs().count(SqlFilter(owner).equals("success", int64_t{1})))
                << uid.toStdString();
        }
    }
};

TEST_F(LogCountTest, FollowInsertsReplacementsUpdatesDeletesAndRollbacks) {
    put("u", at(1));
    put("u", at(2), "rule", ActionType::copyFile, false);
    OperationLog moved = put("v", at(3));
    OperationLog ownerless;
    s.store().operationLogs().put(ownerless);
    expectCountsMatchAScan();
    EXPECT_EQ(repo.getTotalLogCount("u"), 2);
    EXPECT_EQ(repo.getSuccessCount("u"), 1);

    // Replaces a stored record while changing both owner and result: v must lose a success and u
    // must gain a failure.
    moved.uid = "u";
    moved.success = false;
    s.store().operationLogs().put(moved);
    expectCountsMatchAScan();
    // Marking as undone must leave the counts alone. The update after it turns the failure into a
    // success by SQL, past the repository, and the kept count must still follow.
    repo.markUndone(moved.id);
    s.store().write([&] { s.store().operationLogs().update("\"success\" = 1", {}, SqlFilter().equals("id", moved.id)); });
    expectCountsMatchAScan();
    // The exception undoes the insert and has to undo the count change with it; it also reaches
    // the caller.
    EXPECT_THROW(s.store().write([&] {
        put("v", at(4));
        throw std::runtime_error("rolled back");
    }),
                 std::runtime_error);
    expectCountsMatchAScan();
    repo.clearAllLogs("u");
    expectCountsMatchAScan();
    EXPECT_EQ(repo.getTotalLogCount("u"), 0);
}

TEST_F(LogCountTest, AreFilledFromTheRecordsOfAFileWrittenBeforeTheyWereKept) {
    put("u", at(1));
    // The second store has to open the same database file, so its path is asked from the open
    // connection.
    const QString path = QString::fromUtf8(sqlite3_db_filename(s.store().connection().handle(), "main"));
    s.store().connection().exec("DROP TABLE \"OperationLogCount\"");
    // The triggers go together with the table, otherwise one still writing to the dropped table
    // would make the next put fail.
    for (const char *trigger : {"insert", "delete", "update", "replace"}) {
        s.store().connection().exec(std::string("DROP TRIGGER \"OperationLogCount_") + trigger + "\"");
    }
    put("u", at(2), "rule", ActionType::moveFile, false);
    put("v", at(3));
    // Opening the file must rebuild the counts from its records, both from before and after the
    // table was dropped: two for u with one success, one for v.
    Store reopened(path);
    LogRepository again(reopened);
    EXPECT_EQ(again.getTotalLogCount("u"), 2);
    EXPECT_EQ(again.getSuccessCount("u"), 1);
    EXPECT_EQ(again.getTotalLogCount("v"), 1);
    // Written through the first store but counted through the second, so the restored upkeep must
    // work for the file and not for one connection only.
    put("v", at(4));
    EXPECT_EQ(again.getTotalLogCount("v"), 2);
}

} // namespace
} // namespace quillmarsh
