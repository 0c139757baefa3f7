// The cloud drawer of rule templates against the stand-in of the cloud over real HTTP.
#include "presentation/templates_and_cloud/cloud_drawer_state.h"
#include "presentation/templates_and_cloud/cloud_rules_drawer.h"

#include "data/repositories/library_repository.h"
#include "data/services/api/sync_api.h"
#include "presentation/rule_workspace/workspace_fixture.h"
#include "services/library/cloud_payloads.h"

#include <QSignalSpy>

#include <qcoro/qcorotimer.h>

using namespace quillmarsh;

namespace {

// Fixture for the cloud drawer: templates are uploaded through the sync API first, then the drawer
// lists, deletes or downloads them, and results are read from the drawer, the local rules and the
// notices caught by the witness. The drawer holds no list until a load has been awaited.
class CloudDrawerTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        witness = std::make_unique<test::ListWitness>(drawer);
        drawer.setLanguage("en");
    }

    void TearDown() override {
        // The witness is built on the drawer, so it goes first, while the drawer and the base
        // fixture's state still exist.
        witness.reset();
        WorkspaceFixture::TearDown();
    }

    // A rule template kept in the cloud under the id.
    void putTemplate(const QString &id, const QString &name) {
        // Only the upload makes this rule known. It is not put among the local rules, so a later
        // local hit must come from a download.
        Rule rule = storedRule(name, false, 0);
        // Without a description the row has to fall back to "No description", which the cell test
        // relies on.
        rule.description = std::nullopt;
        SyncApi api;
        const QString dataType = cloud_payloads::kRuleTemplate;
        test::awaitTask(api.upload(dataType, id, cloud_payloads::ruleTemplatePayload(rule)));
    }

    void openDrawer(bool selectMode, std::function<void(const Rule &)> onSelect = {}) {
        // Configuring comes before loading because it tells the drawer which source to list from.
        // An empty callback is enough outside select mode.
        CloudRulesDrawer::configure(drawer, selectMode, *rules, std::move(onSelect), AppLocalizations("en"));
        test::awaitTask(drawer.load());
    }

    QStringList listedIds() const {
        QStringList ids;
        for (const SyncDataItem &item : drawer.items()) {
            ids.append(item.id);
        }
        return ids;
    }

    // Returns a copy, or nothing when no local rule has the uuid, so callers test has_value()
    // before reading through it.
    std::optional<Rule> localRule(const QString &uuid) const {
        for (const Rule &rule : rules->rules()) {
            if (rule.uuid == uuid) {
                return rule;
            }
        }
        return std::nullopt;
    }

    CloudDrawerState drawer;
    std::unique_ptr<test::ListWitness> witness;
};

TEST_F(CloudDrawerTest, LoadsTheKindsItemsWithTheirCellsAndSelectsAll) {
    openDrawer(false);
    EXPECT_FALSE(drawer.isLoading());
    EXPECT_EQ(drawer.rowCount(), 0);
    // Selecting all of an empty list leaves zero selected, and isAllSelected() stays false
    // although no row is left out.
    drawer.toggleSelectAll();
    EXPECT_EQ(drawer.selectedCount(), 0);
    EXPECT_FALSE(drawer.isAllSelected());

    putTemplate("t-1", "First");
    putTemplate("t-2", "Second");
    test::awaitTask(drawer.load());
    EXPECT_EQ(drawer.title(), "Manage Cloud Rules");
    EXPECT_EQ(drawer.headers(), (QStringList{"Rule Name", "Description"}));
    ASSERT_EQ(drawer.rowCount(), 2);
    // Row numbers shown to the user start at one, so model row 1 carries the number 2.
    EXPECT_EQ(drawer.data(drawer.index(1), CloudDrawerState::NumberRole), 2);
    // The row is looked up by id because the test assumes no listing order.
    const QStringList cells = drawer.data(drawer.index(listedIds().indexOf("t-1")), CloudDrawerState::CellsRole).toStringList();
    EXPECT_EQ(cells, (QStringList{"First", "No description"}));

    drawer.toggleSelection("t-1");
    EXPECT_EQ(drawer.selectedCount(), 1);
    // From a partial selection the toggle fills up rather than clears: 1 of 2 becomes 2, and the
    // next toggle gives 0.
    drawer.toggleSelectAll();
    EXPECT_TRUE(drawer.isAllSelected());
    drawer.toggleSelectAll();
    EXPECT_EQ(drawer.selectedCount(), 0);

    localcloud::PathFault fault;
    fault.status = 500;
    fault.times = -1;
    server->addFault("/api/v1/sync/list", fault);
    // A row is selected before the failing load, so the zero count afterwards proves that even a
    // failed load drops the selection.
    drawer.toggleSelection("t-2");
    test::awaitTask(drawer.load());
    EXPECT_FALSE(drawer.errorText().isEmpty());
    EXPECT_EQ(drawer.selectedCount(), 0);
    server->clearFaults();
    // A load that succeeds must also remove the error text left by the failed one.
    test::awaitTask(drawer.load());
    EXPECT_TRUE(drawer.errorText().isEmpty());
    EXPECT_EQ(drawer.rowCount(), 2);
}

TEST_F(CloudDrawerTest, DeletesAskFirstAndABatchCountsItsFailure) {
    putTemplate("d-1", "One");
    putTemplate("d-2", "Two");
    putTemplate("d-3", "Three");
    openDrawer(false);
    // The queued answer declines the confirmation: all three rows stay and no delete request
    // reaches the server.
    witness->answers = {false};
    test::awaitTask(drawer.deleteOne("d-1"));
    EXPECT_EQ(drawer.rowCount(), 3);
    EXPECT_TRUE(drawer.busyMarker().isEmpty());
    EXPECT_TRUE(requestsTo("/api/v1/sync/delete/d-1").empty());

    drawer.toggleSelectAll();
    localcloud::PathFault fault;
    fault.status = 500;
    fault.times = -1;
    // The failing id is taken from the middle of the listed order. One refusal must not stop the
    // batch: of 3 selected, 2 are deleted and 1 fails, which turns the notice into a warning.
    server->addFault("/api/v1/sync/delete/" + listedIds()[1], fault);
    witness->answers = {true};
    test::awaitTask(drawer.deleteSelected());
    EXPECT_EQ(witness->dialogTitled("Batch Delete Rules")->value("content"), "3 rules will be deleted");
    ASSERT_FALSE(witness->notices.empty());
    EXPECT_EQ(witness->notices.back().severity, "warning");
    EXPECT_EQ(witness->notices.back().title, "2 deleted, 1 failed");
    EXPECT_TRUE(drawer.busyMarker().isEmpty());
    // The list may still be reloading when the delete task ends, so wait for the loading flag and
    // the count together. The one row left is the record whose delete failed.
    EXPECT_TRUE(test::waitUntil([&] { return !drawer.isLoading() && drawer.rowCount() == 1; }));
    EXPECT_EQ(drawer.selectedCount(), 0);

    server->clearFaults();
    witness->answers = {true};
    test::awaitTask(drawer.deleteOne(listedIds().first()));
    EXPECT_EQ(witness->notices.back().title, "Cloud rule deleted");
    EXPECT_TRUE(test::waitUntil([&] { return !drawer.isLoading() && drawer.rowCount() == 0; }));
}

TEST_F(CloudDrawerTest, ABatchDownloadStaysOpenASingleOneClosesAndAKnownIdIsCopied) {
    const Rule local = storedRule("Local", true, 1);
    store(local);
    // The cloud record takes the uuid of a rule already stored locally, which sets up the
    // collision tried in the second half.
    putTemplate(local.uuid, "Cloud twin");
    putTemplate("n-1", "New one");
    putTemplate("n-2", "New two");
    openDrawer(false);
    QSignalSpy closed(&drawer, &CloudDrawerState::closeRequested);

    drawer.toggleSelection("n-1");
    drawer.toggleSelection("n-2");
    // A batch clears the selection and leaves the drawer open; the single download below emits
    // closeRequested once.
    test::awaitTask(drawer.downloadSelected());
    EXPECT_TRUE(drawer.isOpen());
    EXPECT_EQ(closed.size(), 0);
    EXPECT_EQ(drawer.selectedCount(), 0);
    EXPECT_EQ(witness->notices.back().title, "2 downloaded, 0 failed");
    ASSERT_TRUE(localRule("n-1").has_value());
    EXPECT_EQ(localRule("n-1")->name, "New one");
    EXPECT_FALSE(localRule("n-1")->isEnabled);

    // The id is already taken locally, so the existing rule keeps its name and the cloud version
    // is added as one separate rule with a suffix.
    test::awaitTask(drawer.downloadOne(local.uuid));
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(witness->notices.back().title, "Downloaded to local rules");
    EXPECT_EQ(localRule(local.uuid)->name, "Local");
    const auto copies = std::count_if(rules->rules().begin(), rules->rules().end(),
                                      [](const Rule &r) { return r.name == "Cloud twin (副本)"; });
    EXPECT_EQ(copies, 1);
}

TEST_F(CloudDrawerTest, AnIdOfAnotherKindOfRecordIsStoredUnderANewUuid) {
    Rule group;
    // The group and the template are both Rule records and share an id while differing in kind.
    // Storing the download under that id would replace the group, so the template must get another
    // uuid and the group must keep its name.
    group.kind = RuleKind::fileTypeGroup;
    group.uuid = "shared-id";
    group.uid = uid();
    group.name = "Group";
    group.extensions = {".x"};
    LibraryRepository(DatabaseService::instance().store()).saveCustomFileTypeGroup(group);
    putTemplate("shared-id", "Template");
    openDrawer(false);
    test::awaitTask(drawer.downloadOne("shared-id"));
    EXPECT_FALSE(localRule("shared-id").has_value());
    EXPECT_EQ(std::count_if(rules->rules().begin(), rules->rules().end(),
                            [](const Rule &r) { return r.name == "Template"; }),
              1);
    EXPECT_EQ(LibraryRepository(DatabaseService::instance().store()).getCustomFileTypeGroups(uid()).first().name, "Group");
}

TEST_F(CloudDrawerTest, SelectModeHandsTheTemplateOverAndALateResultChangesNothing) {
    putTemplate("s-1", "Pick me");
    std::optional<Rule> picked;
    openDrawer(true, [&](const Rule &rule) { picked = rule; });
    EXPECT_EQ(drawer.title(), "From Cloud");
    // Nothing is awaited here: the callback has already run when selectItem returns.
    drawer.selectItem("s-1");
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, "Pick me");
    EXPECT_EQ(picked->uuid, "s-1");

    // A download that finishes after the drawer was closed.
    bool finished = false;
    CloudDrawerSource slow = CloudRulesDrawer::source(*rules, {}, AppLocalizations("en"));
    const auto download = slow.download;
    // The item is taken by value so that it lives in the coroutine across the pause. The captures
    // live in the closure instead, which therefore has to outlast the download.
    slow.download = [download, &finished](SyncDataItem item) -> QCoro::Task<void> {
        QCoro::Task<void> pause = QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await std::move(pause);
        QCoro::Task<void> stored = download(std::move(item));
        co_await std::move(stored);
        finished = true;
    };
    drawer.configure(slow, false, "slow");
    // Starts the download without waiting, so the marker is already set while the 100 ms pause
    // runs.
    drawer.downloadSingle("s-1");
    EXPECT_EQ(drawer.busyMarker(), "s-1");
    drawer.close();
    // Counted after closing, so only notices raised by the late result could change the number.
    const auto noticesBefore = witness->notices.size();
    EXPECT_TRUE(test::waitUntil([&] { return finished; }));
    // Lets events still queued behind the finished flag run before the comparison. The marker
    // keeps "s-1" because a closed drawer ignores the result entirely.
    QCoreApplication::processEvents();
    EXPECT_EQ(witness->notices.size(), noticesBefore);
    EXPECT_EQ(drawer.busyMarker(), "s-1");
}

} // namespace
