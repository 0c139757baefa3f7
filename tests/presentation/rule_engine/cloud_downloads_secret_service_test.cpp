// The downloads of the five library kinds through their cloud drawers, against the stand-in of
// the cloud over real HTTP and the real store.
#include "presentation/rule_engine/cloud_drawer_state.h"
#include "presentation/rule_engine/workspace_cloud_sources.h"

#include "data/repositories/library_repository.h"
#include "data/services/api/sync_api.h"
#include "presentation/rule_engine/workspace_fixture.h"
#include "services/library/cloud_payloads.h"
#include "services/protection/watchdog_service.h"
#include "services/recent_paths_service.h"

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// A new repository over the shared store is built on each call, so what a test reads after a
// download comes from a repository object that took no part in it.
LibraryRepository library() {
    return LibraryRepository(DatabaseService::instance().store());
}

// Each hook answers from, or writes into, the members below, so a test reads there what a drawer
// asked of its host: which kinds to reload, which warnings to show, which values were picked. The
// usual order is put, then drawerOf, then downloadOne.
class CloudDownloadsTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // The owner is handed over as a callback, so uid() is read when the hook is called and not
        // while the fixture is being set up.
        hooks.owner = [this] { return uid(); };
        hooks.reload = [this](const QString &dataType) { reloads.append(dataType); };
        hooks.warn = [this](const QString &title, const QString &) { warnings.append(title); };
        hooks.select = [this](const QString &dataType, const QVariantMap &values) { selected = {dataType, values}; };
    }

    // Waits for the upload to end, so the entry is in the cloud before a drawer is loaded. It has
    // to run before drawerOf, which loads the list once.
    void put(const QString &dataType, const QString &id, const Json &payload) {
        SyncApi api;
        test::awaitTask(api.upload(dataType, id, payload));
    }

    // A drawer of the kind, loaded.
    std::unique_ptr<CloudDrawerState> drawerOf(const QString &dataType, bool selectMode = false) {
        auto drawer = std::make_unique<CloudDrawerState>();
        drawer->setLanguage("en");
        drawer->configure(workspaceCloudSource(dataType, hooks, AppLocalizations("en")), selectMode, "t");
        // The load is awaited here, so a test can read rows and download by id right away.
        test::awaitTask(drawer->load());
        return drawer;
    }

    WorkspaceCloudHooks hooks;
    QStringList reloads;
    QStringList warnings;
    // Holds the data type and the values of the latest selection; a second one would replace the
    // first.
    std::pair<QString, QVariantMap> selected;
};

// Both halves put the same id in the store and in the cloud under different names. The action
// template ends as two records, the condition template as one with the cloud's name.
TEST_F(CloudDownloadsTest, ActionTemplatesCopyAKnownIdConditionTemplatesReplaceIt) {
    Rule action;
    action.kind = RuleKind::actionTemplate;
    action.uuid = "act-1";
    action.uid = uid();
    action.name = "Local action";
    library().saveActionTemplate(action);
    put(cloud_payloads::kActionTemplate, "act-1", Json{{"name", "Cloud action"}, {"actions", Json::array()}});
    auto actions = drawerOf(cloud_payloads::kActionTemplate);
    test::awaitTask(actions->downloadOne("act-1"));
    const QList<Rule> stored = library().getActionTemplates(uid());
    // The copy is known by two marks together: the suffix on its name and an id other than act-1.
    // The next check shows that the local record kept both its name and its id.
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const Rule &r) { return r.name == "Cloud action (副本)" && r.uuid != "act-1"; }));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const Rule &r) { return r.name == "Local action" && r.uuid == "act-1"; }));
    EXPECT_EQ(reloads, QStringList{"action_template"});

    Rule condition;
    condition.kind = RuleKind::conditionTemplate;
    condition.uuid = "cond-1";
    condition.uid = uid();
    condition.name = "Local condition";
    condition.conditionsJson = "[]";
    library().saveConditionTemplate(condition);
    put(cloud_payloads::kConditionTemplate, "cond-1", Json{{"name", "Cloud condition"}, {"conditionsJson", "[]"}});
    auto conditions = drawerOf(cloud_payloads::kConditionTemplate);
    test::awaitTask(conditions->downloadOne("cond-1"));
    const QList<Rule> templates = library().getConditionTemplates(uid());
    // Looked up by id and not by name, so a download that made a copy under a new id would leave
    // the old name here and fail.
    const auto replaced = std::find_if(templates.begin(), templates.end(), [](const Rule &r) { return r.uuid == "cond-1"; });
    ASSERT_NE(replaced, templates.end());
    EXPECT_EQ(replaced->name, "Cloud condition");
}

TEST_F(CloudDownloadsTest, AKnownGroupOrFolderIsSkippedWithItsWarningAndTheDrawerStillReportsSuccess) {
    put(cloud_payloads::kFileTypeGroup, "grp-1", Json{{"name", "Pics"}, {"extensions", Json::array({"jpg"})}});
    auto groups = drawerOf(cloud_payloads::kFileTypeGroup);
    // The payload says "jpg" and the row shows ".jpg": the dot is added for display.
    EXPECT_EQ(groups->data(groups->index(0), CloudDrawerState::CellsRole).toStringList(), (QStringList{"Pics", ".jpg"}));
    test::awaitTask(groups->downloadOne("grp-1"));
    // A new drawer loads the list again, now with grp-1 in the store, so this second download is
    // the one that meets a known id.
    groups = drawerOf(cloud_payloads::kFileTypeGroup);
    test::awaitTask(groups->downloadOne("grp-1"));
    EXPECT_EQ(warnings, QStringList{"Group Already Exists"});
    const auto stored = library().getCustomFileTypeGroups(uid());
    // Exactly one record: the skipped download neither doubled the group nor removed it.
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const Rule &r) { return r.uuid == "grp-1"; }), 1);

    RecentPathsService::instance().ensureLoaded();
    const QString path = folder.mkdir("Common");
    put(cloud_payloads::kCommonDir, "dir-1", Json{{"path", path.toStdString()}});
    // The same path in lower case, so "Common" ends as "common", under an id of its own. Both
    // strings are found in the list at the end, which shows that paths are told apart by case.
    put(cloud_payloads::kCommonDir, "dir-2", Json{{"path", path.toLower().toStdString()}});
    auto dirs = drawerOf(cloud_payloads::kCommonDir);
    test::awaitTask(dirs->downloadOne("dir-1"));
    dirs = drawerOf(cloud_payloads::kCommonDir);
    test::awaitTask(dirs->downloadOne("dir-1"));
    // The list already holds the group's title from above, hence last() and not the whole list.
    EXPECT_EQ(warnings.last(), "Directory Already Exists");
    EXPECT_EQ(dirs->isOpen(), false) << "a skipped download counts as a success and closes the drawer";
    dirs = drawerOf(cloud_payloads::kCommonDir);
    test::awaitTask(dirs->downloadOne("dir-2"));
    EXPECT_TRUE(RecentPathsService::instance().paths.contains(path));
    EXPECT_TRUE(RecentPathsService::instance().paths.contains(path.toLower()));
}

// The payload carries a target and nothing else, so the level, type, nature, switch and empty name
// checked below are all filled in by the download.
TEST_F(CloudDownloadsTest, AProtectionRuleGetsItsDefaultsAndTheCheckSeesItAtOnce) {
    const QString guarded = folder.mkdir("guarded");
    const QString inside = folder.write("guarded/a.txt", "a");
    test::awaitTask(WatchdogService::instance().ensureLoaded());
    // The file must be allowed before the download; otherwise the refusal below could come from an
    // earlier rule. It also means the service has loaded its rules once without this one.
    ASSERT_TRUE(WatchdogService::instance().check(inside).allowed);
    put(cloud_payloads::kWatchdogUserRule, "wd-1", Json{{"target", guarded.toStdString()}});
    auto drawer = drawerOf(cloud_payloads::kWatchdogUserRule);
    test::awaitTask(drawer->downloadOne("wd-1"));
    const auto rules = library().getWatchdogRules(uid());
    const auto stored = std::find_if(rules.begin(), rules.end(), [](const Rule &r) { return r.uuid == "wd-1"; });
    ASSERT_NE(stored, rules.end());
    EXPECT_EQ(stored->watchdogLevel, WatchdogLevel::user);
    EXPECT_EQ(stored->watchdogType, WatchdogType::dir);
    EXPECT_EQ(stored->watchdogNature, WatchdogNature::blacklist);
    EXPECT_TRUE(stored->isEnabled);
    EXPECT_EQ(stored->name, "");
    // The test does not invalidate the service itself here: the new rule has to show after a plain
    // ensureLoaded.
    test::awaitTask(WatchdogService::instance().ensureLoaded());
    EXPECT_FALSE(WatchdogService::instance().check(inside).allowed);
    // The delete goes straight to the store, past the service, so the service's cache has to be
    // dropped by hand. The service is a process-wide instance and would otherwise carry the rule
    // on.
    library().deleteWatchdogRule(stored->id);
    WatchdogService::instance().invalidateCache();

    // In select mode the entry's values go to the select hook. "type" arrives as "Dir" although
    // the payload has a target alone.
    auto selecting = drawerOf(cloud_payloads::kWatchdogUserRule, true);
    selecting->selectItem("wd-1");
    EXPECT_EQ(selected.first, "watchdog_user_rule");
    EXPECT_EQ(selected.second.value("target"), guarded);
    EXPECT_EQ(selected.second.value("type"), "Dir");
}

// Two clashes over one id. When another kind of the same owner holds it, the rule is stored under
// a new id; when another owner holds it, the download fails and the stored rule stays as it was.
TEST_F(CloudDownloadsTest, AnIdHeldByAnotherKindOrAnotherOwnerNeverOverwritesIt) {
    Rule group;
    group.kind = RuleKind::fileTypeGroup;
    group.uuid = "taken";
    group.uid = uid();
    group.name = "Mine";
    group.extensions = {".a"};
    library().saveCustomFileTypeGroup(group);
    put(cloud_payloads::kWatchdogUserRule, "taken", Json{{"target", "/x"}});
    auto drawer = drawerOf(cloud_payloads::kWatchdogUserRule);
    test::awaitTask(drawer->downloadOne("taken"));
    const auto groups = library().getCustomFileTypeGroups(uid());
    EXPECT_TRUE(std::any_of(groups.begin(), groups.end(), [](const Rule &r) { return r.uuid == "taken" && r.name == "Mine"; }));
    const auto rules = library().getWatchdogRules(uid());
    EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [](const Rule &r) { return r.target == "/x" && r.uuid != "taken"; }));

    Rule foreign;
    foreign.kind = RuleKind::watchdog;
    foreign.uuid = "foreign-rule";
    foreign.uid = "someone-else";
    foreign.target = "/theirs";
    library().saveWatchdogRule(foreign);
    put(cloud_payloads::kWatchdogUserRule, "foreign-rule", Json{{"target", "/mine"}});
    drawer = drawerOf(cloud_payloads::kWatchdogUserRule);
    // The witness is attached before the download so that it catches the notice shown during it.
    test::ListWitness witness(*drawer);
    test::awaitTask(drawer->downloadOne("foreign-rule"));
    ASSERT_FALSE(witness.notices.empty());
    EXPECT_EQ(witness.notices.back().title, "Download failed");
    EXPECT_EQ(library().getWatchdogRules("someone-else").last().target, "/theirs");
}

} // namespace
