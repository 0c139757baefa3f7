// "Upload All" of the workspace page against the stand-in of the cloud over real HTTP.
#include "presentation/rule_workspace/rule_engine_shell_page_state.h"

#include "data/repositories/library_repository.h"
#include "presentation/rule_workspace/workspace_fixture.h"
#include "services/recent_paths_service.h"

#include <QSignalSpy>

using namespace quillmarsh;

namespace {

const QString kBatch = QStringLiteral("/api/v1/sync/upload-batch");

// SetUp empties the library of condition templates, action templates, file type groups and user
// watchdog rules, so the counts in a notice come from what the test itself adds.
class UploadAllTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        LibraryRepository store = library();
        for (const Rule &rule : store.getConditionTemplates(uid())) {
            store.deleteConditionTemplate(rule.uuid);
        }
        for (const Rule &rule : store.getActionTemplates(uid())) {
            store.deleteActionTemplate(rule.id);
        }
        for (const Rule &group : store.getCustomFileTypeGroups(uid())) {
            store.deleteCustomFileTypeGroup(group.id);
        }
        for (const Rule &rule : store.getWatchdogRules(uid())) {
            // Rules of other levels stay in the store, which lets the tests show that they end up
            // in no batch and no count.
            if (rule.watchdogLevel == WatchdogLevel::user) {
                store.deleteWatchdogRule(rule.id);
            }
        }
        // The expected notices are compared as whole English texts, so the language may not depend
        // on the machine.
        page.setLanguage("en");
        page.setRuleViewModel(rules.get());
        page.setUserViewModel(user.get());
        server->clearReceivedRequests();
    }

    static LibraryRepository library() { return LibraryRepository(DatabaseService::instance().store()); }

    // The data types of the batch requests, in the order they were sent.
    QStringList sentTypes() const {
        QStringList types;
        for (const auto &request : requestsTo(kBatch)) {
            // A body that is not JSON, or one without a text under dataType, throws here and fails
            // the test rather than being passed over.
            types.append(QString::fromStdString(nlohmann::json::parse(request.body.toStdString())["dataType"]));
        }
        return types;
    }

    // Severity, title and text of the last notice.
    QVariantList lastNotice(QSignalSpy &spy) const { return spy.isEmpty() ? QVariantList() : spy.last().mid(0, 3); }

    void addActionTemplate() {
        Rule action;
        action.kind = RuleKind::actionTemplate;
        action.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        action.uid = uid();
        action.name = "Move";
        library().saveActionTemplate(action);
    }

    void addGroupAndWatchdogRule() {
        Rule group;
        group.kind = RuleKind::fileTypeGroup;
        group.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        group.uid = uid();
        group.name = "G";
        group.extensions = {".a"};
        library().saveCustomFileTypeGroup(group);
        Rule guard;
        guard.kind = RuleKind::watchdog;
        guard.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        guard.uid = uid();
        guard.target = "/x";
        library().saveWatchdogRule(guard);
    }

    RuleEngineShellPageState page;
};

TEST_F(UploadAllTest, NothingToSendSendsNothing) {
    RecentPathsService::instance().ensureLoaded();
    // SetUp doesn't clear the recent paths, so the test stops here if a record exists, since it
    // needs a library with nothing to send.
    ASSERT_TRUE(RecentPathsService::instance().records.isEmpty());
    QSignalSpy notices(&page, &RuleEngineShellPageState::notice);
    test::awaitTask(page.uploadAll());
    EXPECT_TRUE(requestsTo(kBatch).empty()) << "system protection rules are not sent";
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(0).at(2), "Uploading...");
    EXPECT_EQ(lastNotice(notices), (QVariantList{"info", "Upload All", "No data to upload"}));
    // The fourth argument ties the two notices together. It is checked for content first because
    // two empty keys would also be equal.
    EXPECT_FALSE(notices.at(0).at(3).toString().isEmpty());
    EXPECT_EQ(notices.at(1).at(3), notices.at(0).at(3)) << "the result takes the running notice's place";
}

TEST_F(UploadAllTest, KindsGoInOrderAndAFailingBatchOnlyCountsItsItems) {
    store(storedRule("R", true, 1));
    addActionTemplate();
    addGroupAndWatchdogRule();
    QSignalSpy notices(&page, &RuleEngineShellPageState::notice);
    test::awaitTask(page.uploadAll());
    // Condition templates and common dirs have no items, so they get no batch and appear in the
    // text just as a 0.
    EXPECT_EQ(sentTypes(), (QStringList{"rule_template", "action_template", "file_type_group", "watchdog_user_rule"}));
    EXPECT_EQ(lastNotice(notices).at(0), "success");
    EXPECT_EQ(lastNotice(notices).at(2), "Backup complete: 1 rule, 0 condition templates, 1 action template, "
                                         "1 file type group, 0 common dirs, 1 watchdog rule");
    const auto watchdogBatch = nlohmann::json::parse(requestsTo(kBatch).back().body.toStdString());
    // back() is the watchdog batch because the order was checked above; its one item is the rule
    // added here, without system rules.
    EXPECT_EQ(watchdogBatch["items"].size(), 1u);

    // The rules batch is answered without counts, the action template batch fails.
    localcloud::PathFault noCounts;
    noCounts.answer = nlohmann::ordered_json::object();
    // Faults are used up in the order added, one request each unless times says otherwise, so this
    // one meets the rule batch, the next the action template batch, and the last two batches get
    // the normal answer.
    server->addFault(kBatch, noCounts);
    localcloud::PathFault failure;
    failure.status = 500;
    server->addFault(kBatch, failure);
    server->clearReceivedRequests();
    test::awaitTask(page.uploadAll());
    EXPECT_EQ(lastNotice(notices).at(0), "warning");
    // An answer without counts adds 0, as a failed batch does, and the batches after them still go
    // out.
    EXPECT_EQ(lastNotice(notices).at(2), "Backup complete: 0 rules, 0 condition templates, 0 action templates, "
                                         "1 file type group, 0 common dirs, 1 watchdog rule");
}

TEST_F(UploadAllTest, EveryBatchFailingGivesTheErrorNotice) {
    store(storedRule("R", true, 1));
    addGroupAndWatchdogRule();
    localcloud::PathFault fault;
    fault.status = 500;
    // -1 keeps the fault for all requests. Used up after one, it would fail just the rule batch,
    // and the two later successes would lead to the warning notice instead.
    fault.times = -1;
    server->addFault(kBatch, fault);
    QSignalSpy notices(&page, &RuleEngineShellPageState::notice);
    test::awaitTask(page.uploadAll());
    EXPECT_EQ(lastNotice(notices), (QVariantList{"error", "Upload Failed", "Some uploads failed, please retry"}));
}

TEST_F(UploadAllTest, SignedOutSendsNothing) {
    store(storedRule("R", true, 1));
    test::awaitTask(user->logout());
    server->clearReceivedRequests();
    QSignalSpy notices(&page, &RuleEngineShellPageState::notice);
    test::awaitTask(page.uploadAll());
    EXPECT_TRUE(requestsTo(kBatch).empty());
    EXPECT_EQ(lastNotice(notices), (QVariantList{"warning", "Upload Failed", "Please login first"}));
    // One notice means the sign-in check comes before the running notice.
    EXPECT_EQ(notices.size(), 1);
}

} // namespace
