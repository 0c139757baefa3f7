// The protection rules list and its wizard over the real store, the program's protection check
// and the stand-in of the cloud.
#include "presentation/rule_workspace/watchdog_view_state.h"
#include "presentation/protection_wizard/watchdog_wizard_drawer_state.h"

#include "data/repositories/library_repository.h"
#include "presentation/rule_workspace/workspace_fixture.h"
#include "services/protection/watchdog_service.h"
#include "support/scan_meeting_a_change.h"

#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

using namespace quillmarsh;

namespace {

// Runs the protection rules list, its wizard and the protection check against one store, with
// sign-in and upload answered by a local server. A change made through the list goes to the store
// and then back into the rows, while the check keeps its own cached rules until something resets
// it. Several tests therefore ask the check once before a change, to fill that cache, and again
// after it, to see whether the change caused a reset. Rules saved straight through the repository
// skip both the list and the reset.
LibraryRepository library() {
    return LibraryRepository(DatabaseService::instance().store());
}

class WatchdogViewTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // Rules of the user level are removed so that userRows() starts empty; those of other
        // levels stay, so tests look up system rows by uuid and never count them.
        for (const Rule &rule : library().getWatchdogRules(uid())) {
            if (rule.watchdogLevel == WatchdogLevel::user) {
                library().deleteWatchdogRule(rule.id);
            }
        }
        // The deletions above went through the repository, which leaves the check's cache alone,
        // so it is reset by hand.
        WatchdogService::instance().invalidateCache();
        view = std::make_unique<WatchdogViewState>();
        witness = std::make_unique<test::ListWitness>(*view);
        view->setLanguage("en");
        view->setUserViewModel(user.get());
    }

    void TearDown() override {
        // The witness and the list go before the base's TearDown stops the user services that the
        // list was bound to.
        witness.reset();
        view.reset();
        WorkspaceFixture::TearDown();
    }

    // Saves through the repository only, so the list shows the rule after its next load.
    // ageSeconds moves createdAt into the past, which gives rules made in the same instant a
    // definite order.
    Rule storedRule(const QString &owner, WatchdogLevel level, const QString &target, int ageSeconds = 0) {
        Rule rule;
        rule.kind = RuleKind::watchdog;
        rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        rule.uid = owner;
        rule.watchdogLevel = level;
        rule.watchdogType = WatchdogType::dir;
        rule.target = target;
        rule.createdAt = DateTime::now().addSecs(-ageSeconds);
        library().saveWatchdogRule(rule);
        return rule;
    }

    QStringList listedUuids() const {
        QStringList uuids;
        for (const Rule &rule : view->rows()) {
            uuids.append(rule.uuid);
        }
        return uuids;
    }

    QList<Rule> userRows() const {
        QList<Rule> rows;
        for (const Rule &rule : view->rows()) {
            if (rule.watchdogLevel == WatchdogLevel::user) {
                rows.append(rule);
            }
        }
        return rows;
    }

    // Whether the program's protection check, once loaded, lets the path through.
    bool checkAllows(const QString &path) {
        // After a reset the rules must be read again before check() is asked, so each call waits
        // for the load first. Rules already cached are used as they are, which the cache tests
        // rely on.
        test::awaitTask(WatchdogService::instance().ensureLoaded());
        return WatchdogService::instance().check(path).allowed;
    }

    // The keys and spellings are those of the wizard's resultMap(), so a test can hand the list a
    // result without running a wizard.
    static QVariantMap wizardResult(const QString &target, const QString &type = "Dir",
                                    const QString &nature = "Blacklist") {
        return {{"target", target}, {"nature", nature}, {"type", type}, {"desc", "d"}, {"isEnabled", true}};
    }

    std::unique_ptr<WatchdogViewState> view;
    std::unique_ptr<test::ListWitness> witness;
};

TEST_F(WatchdogViewTest, SystemRowsComeFirstThenTheUsersNewestFirstAndOnlyTheirOwn) {
    // Ages of 100 and 10 seconds put newer before older, although older was saved first.
    const Rule older = storedRule(uid(), WatchdogLevel::user, folder.mkdir("older"), 100);
    const Rule newer = storedRule(uid(), WatchdogLevel::user, folder.mkdir("newer"), 10);
    const Rule system = storedRule(QString(), WatchdogLevel::system, folder.mkdir("system"), 5);
    const Rule foreign = storedRule("someone-else", WatchdogLevel::user, folder.mkdir("foreign"));
    view->loadRules();
    EXPECT_FALSE(view->isLoading());
    const QStringList uuids = listedUuids();
    EXPECT_FALSE(uuids.contains(foreign.uuid));
    ASSERT_TRUE(uuids.contains(system.uuid));
    bool seenUser = false;
    for (const Rule &rule : view->rows()) {
        // Once a user row was seen the flag stays up, so a system row further down fails the next
        // check.
        seenUser = seenUser || rule.watchdogLevel == WatchdogLevel::user;
        EXPECT_TRUE(!seenUser || rule.watchdogLevel == WatchdogLevel::user) << "read-only row after a user row";
    }
    ASSERT_EQ(userRows().size(), 2);
    EXPECT_EQ(userRows()[0].uuid, newer.uuid);
    EXPECT_EQ(userRows()[1].uuid, older.uuid);
    const int systemRow = static_cast<int>(uuids.indexOf(system.uuid));
    EXPECT_TRUE(view->data(view->index(systemRow), WatchdogViewState::IsReadOnlyRole).toBool());
    EXPECT_FALSE(view->data(view->index(static_cast<int>(uuids.indexOf(newer.uuid))), WatchdogViewState::IsReadOnlyRole)
                     .toBool());

    // Read-only rows are neither switched, edited, uploaded nor deleted from here.
    test::awaitTask(view->setEnabled(system.uuid, false));
    test::awaitTask(view->addOrUpdateItem(system.uuid, wizardResult("/elsewhere")));
    // A yes is waiting in the queue, so a delete that asked would go through. The empty dialogs
    // below show that the question is not even raised.
    witness->answers = {true};
    test::awaitTask(view->confirmAndDelete(system.uuid));
    test::awaitTask(view->upload(system.uuid));
    EXPECT_TRUE(witness->dialogs.empty());
    EXPECT_TRUE(requestsTo("/api/v1/sync/upload").empty());
    EXPECT_EQ(view->listedRow(system.uuid)->target, system.target);
    EXPECT_TRUE(view->listedRow(system.uuid)->isEnabled);
}

TEST_F(WatchdogViewTest, ASignInAsAnotherUserReadsTheListForTheNewOwner) {
    const Rule mine = storedRule(uid(), WatchdogLevel::user, folder.mkdir("mine"));
    view->loadRules();
    EXPECT_TRUE(listedUuids().contains(mine.uuid));
    // No loadRules() follows the sign-out or the sign-in: the list reads again by itself when its
    // user changes, and falls to the owner "guest" in between.
    test::awaitTask(user->logout());
    EXPECT_EQ(view->ownerId(), "guest");
    EXPECT_FALSE(listedUuids().contains(mine.uuid));
    ASSERT_TRUE(test::awaitTask(user->loginWithWechatCode(signInCode("another"))));
    EXPECT_NE(view->ownerId(), mine.uid.value());
    EXPECT_EQ(view->ownerId(), uid());
    EXPECT_FALSE(listedUuids().contains(mine.uuid));
}

TEST_F(WatchdogViewTest, WizardResultsAreStoredAsNewEditedAndCopiedRules) {
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizardResult(" /data/keep ", "Dir", "Whitelist")));
    ASSERT_EQ(userRows().size(), 1);
    const Rule made = userRows().first();
    EXPECT_EQ(made.uid, uid());
    // The target is stored exactly as given, with its outer spaces, because a folder name may
    // contain them.
    EXPECT_EQ(made.target, " /data/keep ");
    EXPECT_EQ(made.watchdogNature, WatchdogNature::whitelist);
    EXPECT_EQ(made.watchdogType, WatchdogType::dir);
    EXPECT_EQ(made.description, "d");
    EXPECT_EQ(made.name, "");

    QVariantMap edited = wizardResult(".exe, .bat", "File");
    // A result without isEnabled leaves the rule enabled. The nature turns to blacklist here
    // because wizardResult gives that by default.
    edited.remove("isEnabled");
    test::awaitTask(view->addOrUpdateItem(made.uuid, edited));
    ASSERT_EQ(userRows().size(), 1);
    EXPECT_EQ(userRows().first().uuid, made.uuid);
    EXPECT_EQ(userRows().first().watchdogType, WatchdogType::file);
    EXPECT_EQ(userRows().first().watchdogNature, WatchdogNature::blacklist);
    EXPECT_TRUE(userRows().first().isEnabled);

    // A copy: the wizard opens on the rule's values and its result becomes a new rule.
    QSignalSpy opened(view.get(), &WatchdogViewState::openWizardRequested);
    view->copyRule(made.uuid);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().at(1).toBool());
    WatchdogWizardDrawerState wizard;
    wizard.start(view->wizardValues(made.uuid));
    EXPECT_TRUE(wizard.hasRule());
    // The target of a file rule is one joined text; start() splits ".exe, .bat" back into two
    // extensions.
    EXPECT_EQ(wizard.extensions(), (QStringList{".exe", ".bat"}));
    wizard.setDescription("copied");
    // The missing uuid is what makes this a new rule. The copy mark only told the page how to open
    // the wizard, and the original must keep its description.
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizard.resultMap()));
    ASSERT_EQ(userRows().size(), 2);
    EXPECT_EQ(view->listedRow(made.uuid)->description, "d");
    // The copy is the younger of the two, so it takes the first user row.
    EXPECT_NE(userRows().first().uuid, made.uuid);
    EXPECT_EQ(userRows().first().description, "copied");
    EXPECT_EQ(userRows().first().target, ".exe, .bat");
}

TEST_F(WatchdogViewTest, AFileFeatureRuleFromTheWizardBlocksThoseFilesAfterItsSave) {
    const QString exe = folder.write("tools/setup.EXE", "x");
    const QString text = folder.write("tools/readme.txt", "x");
    // Fills the check's cache while no rule forbids the file; without this the later refusal would
    // say nothing about a reset.
    ASSERT_TRUE(checkAllows(exe));
    WatchdogWizardDrawerState wizard;
    wizard.start({});
    wizard.setDir(false);
    // The typed "EXE" becomes ".exe", and the check must still match the file setup.EXE, so letter
    // case counts on neither side.
    wizard.setExtInput("EXE");
    wizard.commitInput();
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizard.resultMap()));
    // The save made the check forget its rules although they are less than 300 s old.
    EXPECT_FALSE(checkAllows(exe));
    EXPECT_TRUE(checkAllows(text));
}

TEST_F(WatchdogViewTest, SwitchingOffStoresWithoutResettingTheCheckDeleteAsksAndResets) {
    const QString guarded = folder.mkdir("guarded");
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizardResult(guarded)));
    const Rule rule = userRows().first();
    const QString inside = folder.write("guarded/a.txt", "a");
    // Loads the check with the rule enabled. The cached copy of it is what still refuses the file
    // after the switch below.
    EXPECT_FALSE(checkAllows(inside));

    test::awaitTask(view->setEnabled(rule.uuid, false));
    EXPECT_FALSE(view->listedRow(rule.uuid)->isEnabled);
    EXPECT_FALSE(library().getWatchdogRules(uid()).isEmpty());
    EXPECT_FALSE(checkAllows(inside)) << "the switch left the check's cache as it was";

    // A refusal must leave the row in place; the second round gives the same question a yes.
    witness->answers = {false};
    test::awaitTask(view->confirmAndDelete(rule.uuid));
    EXPECT_TRUE(view->listedRow(rule.uuid).has_value());
    ASSERT_EQ(witness->dialogs.size(), 1u);
    EXPECT_EQ(witness->dialogs[0].value("title"), "Delete Watchdog Rule");
    EXPECT_EQ(witness->dialogs[0].value("style"), "danger");
    witness->answers = {true};
    test::awaitTask(view->confirmAndDelete(rule.uuid));
    EXPECT_FALSE(view->listedRow(rule.uuid).has_value());
    // The delete reset the cache, so this call reads the store again and finds no rule over the
    // folder.
    EXPECT_TRUE(checkAllows(inside));
}

// A blacklist switched on in the list guards from the switch's answer on: a batched scan into its
// folder renames nothing more, neither the batch it judged before the switch nor what follows.
TEST_F(WatchdogViewTest, ABlacklistSwitchedOnDuringABatchedScanLetsNoFileInAfterTheAnswer) {
    const test::ScanThroughAChange scan(folder, 6000);
    QVariantMap switchedOff = wizardResult(scan.out);
    // The blacklist has to exist before the scan but be off, so that the move rule may start
    // filling the folder.
    switchedOff["isEnabled"] = false;
    test::awaitTask(view->addOrUpdateItem(std::nullopt, switchedOff));
    const Rule blacklist = userRows().first();
    Store &store = DatabaseService::instance().store();
    RuleEngine &engine = test::processServices().ruleEngine();
    const Rule rule = scan.saveMoveRule(store, uid());
    // Caches the check's rules with the blacklist still off. Switching it on must replace them,
    // unlike switching off, which leaves the cache alone.
    ASSERT_TRUE(checkAllows(scan.out + "/b0.txt"));

    // The change runs in the midst of the scan, and the returned names are the baseline: a file
    // that is in the folder by then may stay, a later one may not come.
    const QStringList atTheAnswer = scan.run(
        engine, store, rule, uid(), [&] { test::awaitTask(view->setEnabled(blacklist.uuid, true)); });
    // A second full scan offers the remaining files again, and these must be refused as well.
    test::awaitTask(engine.executeFullScan(rule, uid()));

    const QStringList arrived = test::expectNoneArrivedSince(scan.out, atTheAnswer);
    // Files still at the source and files that arrived add up to the total, so the refusal loses
    // none.
    EXPECT_EQ(scan.filesLeft() + arrived.size(), scan.total);
}

// The store's rules table taken away (and back), so that every read or write of a rule fails.
void hideRuleTable(bool hidden) {
    // Renaming keeps the rows, so calling with true and then false brings the table back with its
    // content.
    const std::string from = hidden ? "Rule" : "Rule_away";
    const std::string to = hidden ? "Rule_away" : "Rule";
    DatabaseService::instance().store().connection().exec("ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\"");
}

TEST_F(WatchdogViewTest, AStoreThatFailsKeepsTheRowsShownAndTheListOutOfItsSpinner) {
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizardResult(folder.mkdir("kept"))));
    const Rule rule = userRows().first();
    const QStringList before = listedUuids();

    hideRuleTable(true);
    view->loadRules();
    test::awaitTask(view->setEnabled(rule.uuid, false));
    // The table returns before the first check, since a failed ASSERT leaves the test at once and
    // would otherwise leave it renamed.
    hideRuleTable(false);

    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(listedUuids(), before);
    // The failed write must not leave the row showing the state that was asked for.
    EXPECT_TRUE(view->listedRow(rule.uuid)->isEnabled) << "the failed switch shows the stored state";
    ASSERT_FALSE(witness->notices.empty());
    EXPECT_EQ(witness->notices.back().severity, "error");
    EXPECT_EQ(witness->notices.back().title, "Operation failed");
}

// Another program holding the store's write lock for a moment: a change from the list waits for
// it with the window's loop running, and is stored once it is let go.
TEST_F(WatchdogViewTest, AChangeWaitsForAnotherProgramsMomentaryLockAndIsStoredAfter) {
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizardResult(folder.mkdir("held"))));
    const Rule rule = userRows().first();
    const std::unique_ptr<Store> otherProgram = DatabaseService::instance().store().anotherConnection();
    // BEGIN IMMEDIATE takes the write lock at once, rather than at the first write, so the list's
    // change meets it for certain.
    otherProgram->connection().exec("BEGIN IMMEDIATE");
    // The timer's context object: it is declared after otherProgram and so destroyed before it,
    // which drops a pending COMMIT instead of running it on a closed connection.
    const QObject releasing;
    // The COMMIT needs this thread's event loop. A change that blocked the thread while waiting
    // would keep the lock from ever being released.
    QTimer::singleShot(300, &releasing, [&otherProgram] { otherProgram->connection().exec("COMMIT"); });

    test::awaitTask(view->setEnabled(rule.uuid, false));
    EXPECT_FALSE(view->listedRow(rule.uuid)->isEnabled);
    // Read from the store itself, since the row alone could show a change that was never saved.
    const QList<Rule> stored = library().getWatchdogRules(uid());
    const auto storedRow = std::ranges::find(stored, rule.uuid, &Rule::uuid);
    ASSERT_NE(storedRow, stored.end());
    EXPECT_FALSE(storedRow->isEnabled);
    EXPECT_TRUE(witness->notices.empty()) << witness->notices.back().content.toStdString();
}

TEST_F(WatchdogViewTest, UploadSendsThePayloadResetsTheCheckAndReportsFailures) {
    test::awaitTask(view->addOrUpdateItem(std::nullopt, wizardResult(".qmk", "File", "Whitelist")));
    const Rule rule = userRows().first();
    const QString tmp = folder.write("x.qmk", "x");
    EXPECT_TRUE(checkAllows(tmp));
    // Changed behind the list's back: only a reset makes the check see it.
    Rule blocked = rule;
    blocked.watchdogNature = WatchdogNature::blacklist;
    library().saveWatchdogRule(blocked);
    // The store now says blacklist but the check still answers from the cached whitelist rule,
    // which proves that the cache was in use before the upload.
    EXPECT_TRUE(checkAllows(tmp));

    test::awaitTask(view->upload(rule.uuid));
    const auto uploads = requestsTo("/api/v1/sync/upload");
    ASSERT_EQ(uploads.size(), 1u);
    const nlohmann::json body = nlohmann::json::parse(uploads.back().body.toStdString());
    EXPECT_EQ(body["dataType"], "watchdog_user_rule");
    EXPECT_EQ(body["id"], rule.uuid.toStdString());
    EXPECT_EQ(body["payload"]["target"], ".qmk");
    ASSERT_EQ(witness->notices.size(), 1u);
    EXPECT_EQ(witness->notices[0].content, "Watchdog rule synced to cloud");
    EXPECT_FALSE(checkAllows(tmp));
    // The row shows the nature that was saved behind the list, so the upload also brought the list
    // up to date with the store.
    EXPECT_EQ(view->listedRow(rule.uuid)->watchdogNature, WatchdogNature::blacklist);

    localcloud::PathFault fault;
    fault.status = 503;
    // From here the upload path answers 503, and the failure has to arrive as a notice of its own.
    server->addFault("/api/v1/sync/upload", fault);
    test::awaitTask(view->upload(rule.uuid));
    ASSERT_EQ(witness->notices.size(), 2u);
    EXPECT_EQ(witness->notices[1].severity, "error");
    EXPECT_EQ(witness->notices[1].title, "Upload Failed");
    EXPECT_FALSE(witness->notices[1].content.isEmpty());
    // The upload mark is cleared after a failure too; otherwise the row would go on showing as
    // uploading.
    EXPECT_TRUE(view->uploadingUuid().isEmpty());
}

TEST(WatchdogWizard, ExtensionInputDropsAndRemovalsKeepTheTargetJoined) {
    WatchdogWizardDrawerState wizard;
    wizard.start({});
    EXPECT_FALSE(wizard.hasRule());
    EXPECT_TRUE(wizard.isDir());
    EXPECT_FALSE(wizard.isWhitelist());
    EXPECT_TRUE(wizard.isEnabled());
    wizard.setTarget("/x");
    wizard.setDir(false);
    // A folder path means nothing as a list of extensions, so changing the type empties the
    // target.
    EXPECT_TRUE(wizard.target().isEmpty());

    wizard.setExtInput("EXE, .bat\xEF\xBC\x8C cmd");
    EXPECT_EQ(wizard.parsedInputCount(), 3);
    wizard.commitInput();
    // Each entry is put in lower case and given a dot if it lacks one: EXE becomes .exe and cmd
    // becomes .cmd.
    EXPECT_EQ(wizard.extensions(), (QStringList{".exe", ".bat", ".cmd"}));
    EXPECT_EQ(wizard.target(), ".exe, .bat, .cmd");
    EXPECT_TRUE(wizard.extInput().isEmpty());

    // Both words come down to .exe, which is already listed, so nothing is added and the text
    // stays for the person to correct.
    wizard.setExtInput(".exe .EXE");
    wizard.commitInput();
    EXPECT_EQ(wizard.extInput(), ".exe .EXE") << "nothing new: the input keeps its text";
    // Repeats within one input are merged as well, not just those already in the list.
    wizard.setExtInput("ps1 ps1");
    wizard.commitInput();
    EXPECT_EQ(wizard.extensions().count(".ps1"), 1);

    // A.JPG and b.jpg give one .jpg. A name without a dot or with nothing after its last dot gives
    // none, while .bashrc counts whole as an extension.
    wizard.handleDroppedUrls({QUrl::fromLocalFile("/d/A.JPG"), QUrl::fromLocalFile("/d/b.jpg"),
                              QUrl::fromLocalFile("/d/noext"), QUrl::fromLocalFile("/d/.bashrc"),
                              QUrl::fromLocalFile("/d/trailing.")});
    EXPECT_EQ(wizard.extensions(), (QStringList{".exe", ".bat", ".cmd", ".ps1", ".jpg", ".bashrc"}));
    wizard.removeExt(".bat");
    EXPECT_EQ(wizard.target(), ".exe, .cmd, .ps1, .jpg, .bashrc");

    // Going to folders and back starts from nothing: the earlier extensions are not kept.
    wizard.setDir(true);
    wizard.setDir(false);
    EXPECT_TRUE(wizard.extensions().isEmpty());
    EXPECT_TRUE(wizard.target().isEmpty());
}

TEST(WatchdogWizard, SaveNeedsATargetAndHandsTheResultOver) {
    WatchdogWizardDrawerState wizard;
    wizard.start({{"target", "/a, /b"}, {"nature", "Whitelist"}, {"type", "Dir"}, {"desc", "x"}, {"isEnabled", false}});
    EXPECT_TRUE(wizard.extensions().isEmpty()) << "a folder target gives no chips";
    QSignalSpy saved(&wizard, &WatchdogWizardDrawerState::saveRequested);
    QSignalSpy closed(&wizard, &WatchdogWizardDrawerState::closeRequested);
    // Spaces alone count as no target, so save() emits neither signal. Spaces around a real path
    // are kept, as " /kept " shows below.
    wizard.setTarget("   ");
    EXPECT_FALSE(wizard.canSave());
    wizard.save();
    EXPECT_EQ(saved.size(), 0);
    // An empty pick, as from a cancelled folder dialog, leaves the target untouched.
    wizard.directoryPicked(QString());
    EXPECT_EQ(wizard.target(), "   ");
    wizard.directoryPicked(" /kept ");
    wizard.save();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(closed.size(), 1);
    const QVariantMap result = saved.first().first().toMap();
    EXPECT_EQ(result.value("target"), " /kept ");
    EXPECT_EQ(result.value("nature"), "Whitelist");
    EXPECT_EQ(result.value("type"), "Dir");
    EXPECT_EQ(result.value("desc"), "x");
    EXPECT_EQ(result.value("isEnabled"), false);
}

// Half the page at the first layout, at least 450, and fixed while the wizard is open.
TEST(WatchdogWizard, WidthIsFixedAtTheFirstLayout) {
    WatchdogWizardDrawerState wizard;
    EXPECT_EQ(wizard.drawerWidth(), 480) << "before the first layout";
    // A width of 0 does not count as the first layout, so the default stays and the next real
    // width can still set it.
    wizard.layoutWidth(0);
    EXPECT_EQ(wizard.drawerWidth(), 480);
    wizard.layoutWidth(1200);
    EXPECT_EQ(wizard.drawerWidth(), 600);
    wizard.layoutWidth(700);
    EXPECT_EQ(wizard.drawerWidth(), 600);
    WatchdogWizardDrawerState narrow;
    narrow.layoutWidth(700);
    // Half of 700 is 350, which is raised to the least width of 450.
    EXPECT_EQ(narrow.drawerWidth(), 450);
}

} // namespace
