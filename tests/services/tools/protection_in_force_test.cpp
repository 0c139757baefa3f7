// A protection rule written while a scan moves files in batches is in force for those moves from
// the moment its creation is answered: the program's own engine, executor and protection check over
// the real store and real folders, the rule written through the tool layer.
#include "data/repositories/intent_repository.h"
#include "data/repositories/rule_repository.h"
#include "support/arrivals.h"
#include "tool_service_fixture.h"


#include <optional>

namespace quillmarsh::test {
namespace {

class ProtectionInForce : public ToolServiceFixture {
protected:
    // Enough files that the scan is still moving them well after the first have arrived.
    static constexpr int kFiles = 6000;
    static constexpr int kMovesBeforeTheRule = 200;

    QString in = files.mkdir("in");
    QString out = files.mkdir("out");

    Rule saveMoveRule() {
        Rule rule;
        rule.uuid = ToolService::_newUuid();
        rule.uid = uid;
        rule.name = QStringLiteral("move");
        rule.isEnabled = true;
        rule.sourceDirs = {in};
        ActionItem action;
        action.type = ActionType::moveFile;
        action.destination = out;
        rule.actions = {action};
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }

    // Blacklists the folder the files go to through the tool layer; answers what it held when the
    // creation was answered.
    QCoro::Task<QStringList> blacklistOut() {
        WatchdogRuleCreateInput input;
        input.target = out;
        input.type = QStringLiteral("dir");
        input.nature = QStringLiteral("blacklist");
        const ToolJson answer = co_await tools.createWatchdogRule(input, {});
        EXPECT_EQ(answer["status"], "created");
        co_return fileNamesIn(out);
    }
};

TEST_F(ProtectionInForce, NoFileArrivesInAFolderBlacklistedDuringABatchedScanAfterTheAnswer) {
    for (int i = 0; i < kFiles; ++i) {
        files.write(QStringLiteral("in/f%1.txt").arg(i));
    }
    const Rule rule = saveMoveRule();
    awaitTask(watchdog.ensureLoaded());

    // The scan hears of a batch's moves once it has handed the next batch over: the rule comes
    // while renames are under way.
    std::optional<QCoro::Task<QStringList>> blacklisting;
    int movesHeard = 0;
    FullScanOptions options;
    options.observer = [&](const QString &, const ProcessResult &result) {
        movesHeard += result.success ? 1 : 0;
        if (!blacklisting && movesHeard >= kMovesBeforeTheRule) {
            blacklisting.emplace(blacklistOut());
        }
        return true;
    };
    awaitTask(processServices().ruleEngine().executeFullScan(rule, uid, options));
    ASSERT_TRUE(blacklisting) << "the scan moved too few files";
    const QStringList atTheAnswer = awaitTask(std::move(*blacklisting));

    const QStringList arrived = expectNoneArrivedSince(out, atTheAnswer);
    ASSERT_LT(arrived.size(), kFiles) << "the scan ended before the rule was written";
    // The rest stay where they were, each refused on its own road; no move is left open.
    EXPECT_EQ(fileNamesIn(in).size() + arrived.size(), kFiles);
    IntentRepository intents(db.store());
    EXPECT_TRUE(eventsUntil([&] { return intents.openIntents().isEmpty(); }));
}

} // namespace
} // namespace quillmarsh::test
