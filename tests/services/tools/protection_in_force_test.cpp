// A protection rule written while a scan moves files in batches is in force for those moves from
// the moment its creation is answered: the program's own engine, executor and protection check over
// the real store and real folders, the rule written through the tool layer.
#include "data/repositories/intent_repository.h"
#include "support/scan_meeting_a_change.h"
#include "tool_service_fixture.h"

namespace quillmarsh::test {
namespace {

class ProtectionInForce : public ToolServiceFixture {
protected:
    static constexpr int kFiles = 6000;

    ScanThroughAChange scan{files, kFiles};

    // Blacklists the folder the files go to through the tool layer.
    QCoro::Task<void> blacklistOut() {
        WatchdogRuleCreateInput input;
        input.target = scan.out;
        input.type = QStringLiteral("dir");
        input.nature = QStringLiteral("blacklist");
        const ToolJson answer = co_await tools.createWatchdogRule(input, {});
        EXPECT_EQ(answer["status"], "created");
    }
};

TEST_F(ProtectionInForce, NoFileArrivesInAFolderBlacklistedDuringABatchedScanAfterTheAnswer) {
    RuleEngine &engine = processServices().ruleEngine();
    const Rule rule = scan.saveMoveRule(db.store(), uid);
    awaitTask(watchdog.ensureLoaded());

    // The rule comes while a batch the scan judged before it waits to be renamed.
    const QStringList atTheAnswer =
        scan.run(engine, db.store(), rule, uid, [&] { awaitTask(blacklistOut()); });
    // What the scan had not reached is refused as well, each file on its own road.
    awaitTask(engine.executeFullScan(rule, uid));

    const QStringList arrived = expectNoneArrivedSince(scan.out, atTheAnswer);
    EXPECT_EQ(scan.filesLeft() + arrived.size(), scan.total);
    // No move is left open.
    IntentRepository intents(db.store());
    EXPECT_TRUE(eventsUntil([&] { return intents.openIntents().isEmpty(); }));
}

} // namespace
} // namespace quillmarsh::test
