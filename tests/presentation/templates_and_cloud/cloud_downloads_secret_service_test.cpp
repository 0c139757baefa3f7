// The downloads of the five library kinds through their cloud drawers, against the stand-in of
// the cloud over real HTTP and the real store.
#include "presentation/templates_and_cloud/action_template_wizard_drawer_state.h"
#include "presentation/templates_and_cloud/cloud_drawer_state.h"
#include "presentation/templates_and_cloud/condition_template_wizard_drawer_state.h"
#include "presentation/rule_workspace/rule_engine_shell_page_state.h"
#include "presentation/rule_wizard/rule_wizard_drawer_state.h"
#include "presentation/templates_and_cloud/workspace_cloud_sources.h"

#include "data/repositories/library_repository.h"
#include "data/services/api/sync_api.h"
#include "presentation/rule_workspace/workspace_fixture.h"
#include "services/library/cloud_payloads.h"
#include "services/protection/watchdog_service.h"
#include "services/recent_paths_service.h"

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// Uploads items to the cloud, downloads or picks them through a drawer, and compares what the
// local store holds afterwards. put() has to come before drawerOf(), because the drawer's list is
// fetched while it loads. downloadOne() stores an item by the rules of its kind, whereas
// selectItem() only hands over a Rule made from it. The fixture's hooks stand in for the page and
// record reloads, warnings and selections; the last case uses the real page state instead. Stored
// records are read back through a repository built afresh for each call.
LibraryRepository library() {
    return LibraryRepository(DatabaseService::instance().store());
}

class CloudDownloadsTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // A function and not a fixed value, so the owner is asked for when it is needed.
        hooks.owner = [this] { return uid(); };
        hooks.reload = [this](const QString &dataType) { reloads.append(dataType); };
        hooks.warn = [this](const QString &title, const QString &) { warnings.append(title); };
        hooks.select = [this](const QString &dataType, const Rule &chosen) { selected = {dataType, chosen}; };
    }

    void put(const QString &dataType, const QString &id, const Json &payload) {
        SyncApi api;
        // Waits for the upload to finish, so that a drawer loaded next is sure to list the item.
        test::awaitTask(api.upload(dataType, id, payload));
    }

    // A drawer of the kind, loaded.
    std::unique_ptr<CloudDrawerState> drawerOf(const QString &dataType, bool selectMode = false) {
        auto drawer = std::make_unique<CloudDrawerState>();
        drawer->setLanguage("en");
        // English is set both in the drawer and in the source, because the cases compare the
        // English titles of notices and warnings.
        drawer->configure(workspaceCloudSource(dataType, hooks, AppLocalizations("en")), selectMode, "t");
        test::awaitTask(drawer->load());
        return drawer;
    }

    WorkspaceCloudHooks hooks;
    QStringList reloads;
    QStringList warnings;
    std::pair<QString, Rule> selected;
};

TEST_F(CloudDownloadsTest, ActionTemplatesCopyAKnownIdConditionTemplatesReplaceIt) {
    Rule action;
    action.kind = RuleKind::actionTemplate;
    // The same id is used here and in the cloud, which is what makes it a known one.
    action.uuid = "act-1";
    action.uid = uid();
    action.name = "Local action";
    library().saveActionTemplate(action);
    put(cloud_payloads::kActionTemplate, "act-1", Json{{"name", "Cloud action"}, {"actions", Json::array()}});
    auto actions = drawerOf(cloud_payloads::kActionTemplate);
    test::awaitTask(actions->downloadOne("act-1"));
    const QList<Rule> stored = library().getActionTemplates(uid());
    // The cloud version arrives under a new uuid with a suffix to its name, and the local template
    // stays as it was.
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const Rule &r) { return r.name == "Cloud action (副本)" && r.uuid != "act-1"; }));
    EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const Rule &r) { return r.name == "Local action" && r.uuid == "act-1"; }));
    // One download asks for one reload, naming its own kind.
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
    // The opposite of the action templates: the record keeps its uuid and takes over the cloud's
    // content.
    const auto replaced = std::find_if(templates.begin(), templates.end(), [](const Rule &r) { return r.uuid == "cond-1"; });
    ASSERT_NE(replaced, templates.end());
    EXPECT_EQ(replaced->name, "Cloud condition");
}

TEST_F(CloudDownloadsTest, AKnownGroupOrFolderIsSkippedWithItsWarningAndTheDrawerStillReportsSuccess) {
    put(cloud_payloads::kFileTypeGroup, "grp-1", Json{{"name", "Pics"}, {"extensions", Json::array({"jpg"})}});
    auto groups = drawerOf(cloud_payloads::kFileTypeGroup);
    EXPECT_EQ(groups->data(groups->index(0), CloudDrawerState::CellsRole).toStringList(), QStringList{"Pics"});
    // The extension is uploaded without a dot and shown with one.
    EXPECT_EQ(groups->data(groups->index(0), CloudDrawerState::ChipsRole).toStringList(), QStringList{".jpg"});
    EXPECT_EQ(groups->data(groups->index(0), CloudDrawerState::StatusRole).toString(), "") << "groups carry no mark";
    test::awaitTask(groups->downloadOne("grp-1"));
    // A fresh drawer, since a download that succeeds closes the one it ran in.
    groups = drawerOf(cloud_payloads::kFileTypeGroup);
    test::awaitTask(groups->downloadOne("grp-1"));
    // The first download stored the group without a word and only the second warned, so the list
    // holds exactly one title.
    EXPECT_EQ(warnings, QStringList{"Group Already Exists"});
    const auto stored = library().getCustomFileTypeGroups(uid());
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const Rule &r) { return r.uuid == "grp-1"; }), 1);

    // The known folders are kept by this service, so its list is loaded before the downloads are
    // compared with it.
    RecentPathsService::instance().ensureLoaded();
    const QString path = folder.mkdir("Common");
    put(cloud_payloads::kCommonDir, "dir-1", Json{{"path", path.toStdString()}});
    // The capital in "Common" makes sure that the lower-case path is a different string.
    put(cloud_payloads::kCommonDir, "dir-2", Json{{"path", path.toLower().toStdString()}});
    auto dirs = drawerOf(cloud_payloads::kCommonDir);
    test::awaitTask(dirs->downloadOne("dir-1"));
    dirs = drawerOf(cloud_payloads::kCommonDir);
    test::awaitTask(dirs->downloadOne("dir-1"));
    // The group's warning is already in the list, so only the last entry is compared.
    EXPECT_EQ(warnings.last(), "Directory Already Exists");
    EXPECT_EQ(dirs->isOpen(), false) << "a skipped download counts as a success and closes the drawer";
    dirs = drawerOf(cloud_payloads::kCommonDir);
    test::awaitTask(dirs->downloadOne("dir-2"));
    // Paths that differ only in case are two folders, so neither pushes out or blocks the other.
    EXPECT_TRUE(RecentPathsService::instance().paths.contains(path));
    EXPECT_TRUE(RecentPathsService::instance().paths.contains(path.toLower()));
}

TEST_F(CloudDownloadsTest, AProtectionRuleGetsItsDefaultsAndTheCheckSeesItAtOnce) {
    const QString guarded = folder.mkdir("guarded");
    const QString inside = folder.write("guarded/a.txt", "a");
    test::awaitTask(WatchdogService::instance().ensureLoaded());
    // Shows that the file is allowed beforehand, so the refusal further down can only come from
    // the downloaded rule.
    ASSERT_TRUE(WatchdogService::instance().check(inside).allowed);
    // Only the target is given; level, type, nature, the enabled flag and the name all have to
    // come from defaults.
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
    // No invalidateCache() here on purpose: the download itself must have made the service read
    // its rules again.
    test::awaitTask(WatchdogService::instance().ensureLoaded());
    // The rule targets the folder, and the check refuses a file inside it.
    EXPECT_FALSE(WatchdogService::instance().check(inside).allowed);
    // Deleting from the store doesn't go through the service, so its cache is dropped by hand.
    // Otherwise the rule would go on guarding the folder.
    library().deleteWatchdogRule(stored->id);
    WatchdogService::instance().invalidateCache();

    // The local rule is gone but the cloud item remains, so it can still be picked. The hook
    // receives it with the same default type and the current user as owner.
    auto selecting = drawerOf(cloud_payloads::kWatchdogUserRule, true);
    selecting->selectItem("wd-1");
    EXPECT_EQ(selected.first, "watchdog_user_rule");
    EXPECT_EQ(selected.second.target, guarded);
    EXPECT_EQ(selected.second.watchdogType, WatchdogType::dir);
    EXPECT_EQ(selected.second.uid, uid());
}

TEST_F(CloudDownloadsTest, AnIdHeldByAnotherKindOrAnotherOwnerNeverOverwritesIt) {
    Rule group;
    group.kind = RuleKind::fileTypeGroup;
    // Held locally by a file type group, while the cloud uses the same id for a protection rule.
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
    // Both survive: the group keeps the id, and the protection rule is stored under another uuid.
    EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [](const Rule &r) { return r.target == "/x" && r.uuid != "taken"; }));

    Rule foreign;
    foreign.kind = RuleKind::watchdog;
    foreign.uuid = "foreign-rule";
    // A clash with another owner's record is handled differently: the download fails instead of
    // taking a new uuid.
    foreign.uid = "someone-else";
    foreign.target = "/theirs";
    library().saveWatchdogRule(foreign);
    put(cloud_payloads::kWatchdogUserRule, "foreign-rule", Json{{"target", "/mine"}});
    drawer = drawerOf(cloud_payloads::kWatchdogUserRule);
    // Made before the download, so that it is already listening when the notice comes.
    test::ListWitness witness(*drawer);
    test::awaitTask(drawer->downloadOne("foreign-rule"));
    ASSERT_FALSE(witness.notices.empty());
    EXPECT_EQ(witness.notices.back().title, "Download failed");
    // The other owner's record still has its old target, so nothing of the cloud item was written
    // over it.
    EXPECT_EQ(library().getWatchdogRules("someone-else").last().target, "/theirs");
}

// A cloud item naming a place with U+0000 is not taken: the drawer shows the reason, nothing is
// stored.
TEST_F(CloudDownloadsTest, AnItemNamingAPlaceWithANulIsSkippedWithAWarning) {
    RecentPathsService::instance().ensureLoaded();
    // The path goes on after the NUL. Code that takes it as a C string would stop there and see
    // just the temporary folder, while a std::string carries all of it.
    const std::string nul = (folder.path() + QChar(u'\0') + "/../x").toStdString();
    const struct {
        QString dataType;
        Json payload;
    } cases[] = {
        {cloud_payloads::kCommonDir, Json{{"path", nul}}},
        {cloud_payloads::kWatchdogUserRule, Json{{"target", nul}}},
        {cloud_payloads::kActionTemplate,
         Json{{"name", "B"}, {"actions", Json::array({Json{{"type", "moveFile"}, {"destination", nul}}})}}},
    };
    for (const auto &c : cases) {
        // The id is the same for all three kinds, so one search for "nul-item" covers the
        // protection rules and the action templates below.
        put(c.dataType, "nul-item", c.payload);
        auto drawer = drawerOf(c.dataType);
        test::ListWitness witness(*drawer);
        test::awaitTask(drawer->downloadOne("nul-item"));
        ASSERT_FALSE(witness.notices.empty()) << c.dataType.toStdString();
        EXPECT_EQ(witness.notices.back().title, "Download failed") << c.dataType.toStdString();
        // Only the end is compared, since the notice may put other text before the reason.
        EXPECT_TRUE(witness.notices.back().content.endsWith("Path holds a NUL character (U+0000)"))
            << witness.notices.back().content.toStdString();
    }
    const auto holdsNulItem = [](const QList<Rule> &records) {
        return std::any_of(records.begin(), records.end(), [](const Rule &r) { return r.uuid == "nul-item"; });
    };
    EXPECT_FALSE(holdsNulItem(library().getWatchdogRules(uid())));
    EXPECT_FALSE(holdsNulItem(library().getActionTemplates(uid())));
    // The filter text is one character long, the NUL itself, so it matches just the paths that
    // contain one.
    EXPECT_EQ(RecentPathsService::instance().paths.filter(QString(QChar(u'\0'))), QStringList());
}

// The status mark of a cloud row: condition templates need a name and a tree beyond "[]",
// action templates a name and at least one action (or a non-list), common folders a folder here.
TEST_F(CloudDownloadsTest, RowsMarkValidAndInvalidItemsInTheValidationColours) {
    struct Case {
        QString dataType;
        QString id;
        Json payload;
        QString status;
    };
    const QString here = folder.mkdir("here");
    // The tree of a condition template may come as JSON text or as a real list, and both forms are
    // covered. In "c-noname" and "a-noname" the rest is filled in, so the missing name alone makes
    // them invalid.
    const QList<Case> cases{
        {cloud_payloads::kConditionTemplate, "c-ok", Json{{"name", "A"}, {"conditionsJson", "[{\"type\":\"ext\"}]"}}, "valid"},
        {cloud_payloads::kConditionTemplate, "c-list", Json{{"name", "A"}, {"conditionsJson", Json::array({Json{{"type", "ext"}}})}}, "valid"},
        {cloud_payloads::kConditionTemplate, "c-empty", Json{{"name", "A"}, {"conditionsJson", Json::array()}}, "invalid"},
        {cloud_payloads::kConditionTemplate, "c-blank", Json{{"name", "A"}, {"conditionsJson", "  "}}, "invalid"},
        {cloud_payloads::kConditionTemplate, "c-noname", Json{{"conditionsJson", "[1]"}}, "invalid"},
        {cloud_payloads::kActionTemplate, "a-ok", Json{{"name", "B"}, {"actions", Json::array({Json{{"type", "move"}}})}}, "valid"},
        {cloud_payloads::kActionTemplate, "a-none", Json{{"name", "B"}}, "invalid"},
        {cloud_payloads::kActionTemplate, "a-empty", Json{{"name", "B"}, {"actions", Json::array()}}, "invalid"},
        {cloud_payloads::kActionTemplate, "a-noname", Json{{"actions", Json::array({Json{{"type", "move"}}})}}, "invalid"},
        {cloud_payloads::kCommonDir, "d-here", Json{{"path", here.toStdString()}}, "valid"},
        {cloud_payloads::kCommonDir, "d-gone", Json{{"path", (here + "/gone").toStdString()}}, "invalid"},
    };
    // All items are uploaded first, so a drawer lists several rows and each case has to find its
    // own by id.
    for (const Case &c : cases) {
        put(c.dataType, c.id, c.payload);
    }
    for (const Case &c : cases) {
        auto drawer = drawerOf(c.dataType);
        // The distance from the start is the row. An id that isn't listed gives the number of
        // items, which the assertion below catches.
        const int row = static_cast<int>(std::find_if(drawer->items().begin(), drawer->items().end(),
                                                      [&c](const SyncDataItem &item) { return item.id == c.id; }) -
                                         drawer->items().begin());
        ASSERT_LT(row, drawer->items().size()) << c.id.toStdString();
        EXPECT_TRUE(drawer->hasStatusMark()) << "the header keeps room for the mark";
        const QModelIndex index = drawer->index(row);
        EXPECT_EQ(drawer->data(index, CloudDrawerState::StatusRole).toString(), c.status) << c.id.toStdString();
        const ValidationStatus status = c.status == "valid" ? ValidationStatus::valid : ValidationStatus::invalid;
        // The expected colour comes from the validation service, so the test holds no colour
        // values of its own.
        EXPECT_EQ(drawer->data(index, CloudDrawerState::StatusColorRole).value<QColor>(),
                  ResourceLibraryValidationService::getStatusColor(status));
    }
    // These two kinds have no validity to show, so their drawers leave out the mark altogether.
    for (const QString &unmarked : {cloud_payloads::kFileTypeGroup, cloud_payloads::kWatchdogUserRule}) {
        EXPECT_FALSE(drawerOf(unmarked)->hasStatusMark()) << unmarked.toStdString();
    }
}

// Select mode through the page: a chosen cloud template or rule template closes its drawer and
// opens its wizard on the item made local (the cloud id as uuid); nothing is stored before a save.
TEST_F(CloudDownloadsTest, SelectModeOpensTheKindsWizardOnTheChosenItemAndStoresNothing) {
    RuleEngineShellPageState page;
    page.setLanguage("en");
    page.setRuleViewModel(rules.get());
    page.setUserViewModel(user.get());
    // Counts the picks: one signal after the first selection and three at the end, so opening a
    // wizard from a list sends none.
    QSignalSpy chosen(&page, &RuleEngineShellPageState::cloudItemSelected);
    // The drawer lives only until the end of this call, so the page must keep its own copy of the
    // chosen item.
    const auto selectIn = [&page](const QString &dataType, const QString &id) {
        CloudDrawerState drawer;
        page.configureCloudDrawer(&drawer, dataType, true);
        test::awaitTask(drawer.load());
        drawer.selectItem(id);
    };

    put(cloud_payloads::kConditionTemplate, "pick-c", Json{{"name", "Big files"}, {"logic", "OR"}, {"conditionsJson", "[]"}});
    selectIn(cloud_payloads::kConditionTemplate, "pick-c");
    EXPECT_TRUE(page.conditionWizardOpen());
    ASSERT_TRUE(page.conditionWizardTemplate().has_value());
    EXPECT_EQ(page.conditionWizardTemplate()->uuid, "pick-c");
    EXPECT_EQ(page.conditionWizardTemplate()->name, "Big files");
    // The payload names no owner; the current user is filled in when the item is made local.
    EXPECT_EQ(page.conditionWizardTemplate()->uid, uid());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.last().at(0), "condition_template");
    ConditionTemplateWizardDrawerState conditionWizard;
    page.fillTemplateWizard(&conditionWizard, nullptr);
    EXPECT_EQ(conditionWizard.nameText(), "Big files") << "the wizard shows the chosen template";
    EXPECT_EQ(conditionWizard.logic(), "OR");
    // The picked template opens as an edit, although the store holds no record of it.
    EXPECT_TRUE(conditionWizard.isEdit());
    page.closeTemplateWizards();
    EXPECT_FALSE(page.conditionWizardTemplate().has_value());
    // The same wizard object is filled again, so the fill has to clear the name and the edit state
    // left by the cloud template.
    page.openConditionWizard("");
    page.fillTemplateWizard(&conditionWizard, nullptr);
    EXPECT_TRUE(conditionWizard.nameText().isEmpty()) << "a new template after the cloud one starts empty";
    EXPECT_FALSE(conditionWizard.isEdit());
    page.closeTemplateWizards();
    const auto conditions = library().getConditionTemplates(uid());
    EXPECT_TRUE(std::none_of(conditions.begin(), conditions.end(), [](const Rule &r) { return r.uuid == "pick-c"; }));

    put(cloud_payloads::kActionTemplate, "pick-a", Json{{"name", "Archive"}, {"actions", Json::array()}});
    selectIn(cloud_payloads::kActionTemplate, "pick-a");
    EXPECT_TRUE(page.actionWizardOpen());
    ASSERT_TRUE(page.actionWizardTemplate().has_value());
    EXPECT_EQ(page.actionWizardTemplate()->uuid, "pick-a") << "not a copy";
    EXPECT_EQ(page.actionWizardTemplate()->name, "Archive");
    ActionTemplateWizardDrawerState actionWizard;
    page.fillTemplateWizard(&actionWizard, nullptr);
    EXPECT_EQ(actionWizard.nameText(), "Archive");
    // No template is stored under this id, so the wizard must come up empty and not with the cloud
    // template's name.
    page.openActionWizard("listed");
    EXPECT_FALSE(page.actionWizardTemplate().has_value()) << "a list's edit forgets the cloud template";
    page.fillTemplateWizard(&actionWizard, nullptr);
    EXPECT_TRUE(actionWizard.nameText().isEmpty());

    put(cloud_payloads::kRuleTemplate, "pick-r", Json{{"name", "Sort downloads"}});
    // The wizard is first opened on a rule at step 2 as a copy. The pick has to reset all three:
    // the uuid, the step and the copy flag.
    page.openRuleWizard("edited", 2, true);
    selectIn(cloud_payloads::kRuleTemplate, "pick-r");
    EXPECT_TRUE(page.ruleWizardOpen());
    EXPECT_TRUE(page.ruleWizardFromCloud());
    EXPECT_TRUE(page.ruleWizardUuid().isEmpty()) << "the edited rule is forgotten";
    EXPECT_EQ(page.ruleWizardStep(), 0);
    EXPECT_FALSE(page.ruleWizardIsCopy());
    RuleWizardDrawerState wizard;
    wizard.setRuleViewModel(rules.get());
    // Returns whether there was a cloud template to fill in: true here, and false once the wizard
    // has been closed.
    ASSERT_TRUE(page.fillRuleWizardFromCloud(&wizard));
    EXPECT_EQ(wizard.ruleName(), "Sort downloads");
    EXPECT_EQ(wizard.currentStep(), 0);
    page.closeRuleWizard();
    EXPECT_FALSE(page.ruleWizardFromCloud());
    EXPECT_FALSE(page.fillRuleWizardFromCloud(&wizard));
    EXPECT_EQ(chosen.size(), 3);
}

} // namespace
