/*
 * Runs the rule operations of the tool layer against a store and real folders, and checks their
 * results in three places: the JSON envelope returned, the rule read back through RuleRepository,
 * and the events collected in `published`. Rules are built by the class helpers, created, and then
 * addressed by the uuid taken from the envelope. Folder watches and timers may follow a call later
 * than its answer, so they are polled with qWaitFor instead of being checked at once. Tests that
 * look at the events of a later call clear `published` first, because the setup creates leave
 * events there too.
 */
#include "tool_service_fixture.h"

#include "data/repositories/library_repository.h"
#include "data/repositories/rule_repository.h"

#include <QTest>

using namespace quillmarsh;

namespace {

// Upper bound for a poll, in milliseconds. qWaitFor returns as soon as its condition holds, so a
// generous value costs time only when a test is about to fail.
constexpr int kWaitMs = 15000;

// Builds inputs that are valid by default, so that a test changes just the field it is about and
// then hands the input on.
class RuleToolOperationsTest : public test::ToolServiceFixture {
protected:
    // The condition is fixed to one extension filter for pdf, and the actions are parsed from JSON
    // text. Fields not set here keep the defaults of RuleCreateInput; tests override them on the
    // returned object before creating.
    RuleCreateInput input(const QString &name, const QStringList &dirs, const char *actionsJson) {
        RuleCreateInput in;
        in.name = name;
        in.sourceDirs = dirs;
        in.conditions = ToolJson::parse(R"([{"type":"ext","op":"contains","value":"pdf"}])");
        in.actions = ToolJson::parse(actionsJson);
        return in;
    }

    // Has no handling for a refusal: one arrives as an exception and ends the test. The default
    // grants confirm nothing, so an enabled rule with a high-risk action needs grants passed in.
    // Tests that expect a refusal call tools.createRule themselves.
    ToolJson create(RuleCreateInput in, ToolGrants grants = {}) {
        return test::awaitTask(tools.createRule(std::move(in), grants));
    }

    // Reads the rule by uuid and user at the moment of the call, so it has to be called again
    // after each change. The rule must exist, since value() has nothing to return otherwise.
    Rule stored(const QString &uuid) { return RuleRepository(db.store()).getRuleByUuid(uuid, uid).value(); }

    // Expects the envelope of a successful call: data.uuid must be present and a string.
    QString uuidOf(const ToolJson &envelope) {
        return QString::fromStdString(envelope["data"]["uuid"].get<std::string>());
    }

    // Names the rule and leaves the other fields as they are by default, so a test sets exactly
    // what the update is meant to carry.
    RuleUpdateInput update(const QString &uuid) {
        RuleUpdateInput in;
        in.uuid = uuid;
        return in;
    }

    // Creates the destination folder as well as naming it. The path goes into the JSON text
    // without escaping, so it must not contain quotes or backslashes.
    QString moveTo() { return QString(R"([{"type":"move","destination":"%1"}])").arg(files.mkdir("out")); }
};

} // namespace

TEST_F(RuleToolOperationsTest, CreateStoresTheRuleWatchesItsFolderAndAnnouncesIt) {
    const ToolJson empty = test::awaitTask(tools.listRules(false));
    // The comparison is on the dumped text, so the order of the keys is part of what is expected,
    // here and wherever dump() is compared.
    EXPECT_EQ(empty["data"].dump(), R"({"rules":[],"count":0,"enabled_only":false})");

    const QString inbox = files.mkdir("inbox");
    // The pointer from constData() belongs to a temporary that lives until the end of this
    // statement. That is long enough because input() parses the text before it returns.
    RuleCreateInput in = input("Tidy", {inbox}, moveTo().toUtf8().constData());
    in.includeSubfolders = false;
    const ToolJson created = create(in);
    EXPECT_EQ(created["status"], "created");
    EXPECT_EQ(created["message"], "Rule \"Tidy\" created. Priority: 0, Enabled: true.");
    const Rule rule = stored(uuidOf(created));
    EXPECT_EQ(rule.triggerMode, "event");
    EXPECT_EQ(rule.triggers, QList<RuleTriggerType>{RuleTriggerType::onCreated});
    EXPECT_EQ(rule.sourceDirsMeta, QString(R"([{"path":"%1","includeSubfolders":false}])").arg(inbox));
    // The stored text is not the text that was given: the input had type, op and value, and
    // isGroup has been added.
    EXPECT_EQ(rule.conditionsJson, R"([{"type":"ext","op":"contains","value":"pdf","isGroup":false}])");
    EXPECT_EQ(rule.conditionsFormatVersion, "1");
    EXPECT_EQ(rule.conditions.value(0).type, ConditionType::extensionFilter);
    EXPECT_EQ(rule.description, "");
    // The answer must equal the serialized form of the rule as read back, so a value that changes
    // on its way into the store has to show in the answer too.
    EXPECT_EQ(created["data"], ToolService::_serializeRuleDetail(rule));

    // An ASSERT, because the following lines index element 0 and must not run on an empty list.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].event, "rules.created");
    EXPECT_EQ(published[0].action, "rules.create");
    EXPECT_EQ(published[0].message, "Rule created: Tidy");
    // The event carries the request id of the answer, which lets a listener match the two.
    EXPECT_EQ(published[0].requestId.toStdString(), created["request_id"].get<std::string>());
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.isWatching(inbox); }, kWaitMs));

    const ToolJson listed = test::awaitTask(tools.listRules(true));
    EXPECT_EQ(listed["data"]["count"], 1);
    // A list entry has the short form of _serializeRule, while the create answered with
    // _serializeRuleDetail.
    EXPECT_EQ(listed["data"]["rules"][0], ToolService::_serializeRule(rule));
}

TEST_F(RuleToolOperationsTest, TriggerWordsSelectRealTimeOrScheduledRules) {
    const QString inbox = files.mkdir("inbox");
    struct Case {
        // No value means that the caller gave no trigger word, which the first case expects to
        // give an event rule on onCreated.
        std::optional<QString> word;
        QString mode;
        QList<RuleTriggerType> triggers;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "event", {RuleTriggerType::onCreated}},
        {"onModified", "event", {RuleTriggerType::onModified}},
        {"onDeleted", "event", {RuleTriggerType::onDeleted}},
        {"schedule", "schedule", {RuleTriggerType::onCreated}},
        {"manual", "manual", {RuleTriggerType::onCreated}},
    };
    // A file-event word is split in two: "onModified" is stored as mode "event" with the trigger
    // list [onModified]. The words "schedule" and "manual" are stored as the mode itself, with the
    // list left at [onCreated].
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        RuleCreateInput in = input("r", {inbox}, "[]");
        in.triggerMode = c.word;
        in.enabled = false;
        const Rule rule = stored(uuidOf(create(in)));
        EXPECT_EQ(rule.triggerMode, c.mode);
        EXPECT_EQ(rule.triggers, c.triggers);
    }

    // A scheduled rule gets its timer from the refresh the create starts.
    RuleCreateInput scheduled = input("nightly", {inbox}, moveTo().toUtf8().constData());
    scheduled.triggerMode = "schedule";
    scheduled.scheduleConfig = ToolJson{{"cron", "0 3 * * *"}};
    const QString uuid = uuidOf(create(scheduled));
    EXPECT_EQ(stored(uuid).scheduleConfig, R"({"cron":"0 3 * * *"})");
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheduler.pendingTriggerOf(uuid).has_value(); }, kWaitMs));

    // Updates: a file-event word makes an event rule of that trigger, "event" keeps the list,
    // any other mode schedules.
    RuleUpdateInput toInterval = update(uuid);
    // "interval" is neither "event" nor a file-event word, so the list becomes [scheduled]. A
    // create with "schedule" keeps [onCreated] instead, so the two paths differ here.
    toInterval.triggerMode = "interval";
    test::awaitTask(tools.updateRule(toInterval, {}));
    EXPECT_EQ(stored(uuid).triggers, QList<RuleTriggerType>{RuleTriggerType::scheduled});
    RuleUpdateInput toEvent = update(uuid);
    // These updates build on each other: the list is still [scheduled] from the step before, and
    // that is how keeping it can be told from resetting it to [onCreated].
    toEvent.triggerMode = "event";
    test::awaitTask(tools.updateRule(toEvent, {}));
    EXPECT_EQ(stored(uuid).triggers, QList<RuleTriggerType>{RuleTriggerType::scheduled});
    RuleUpdateInput toDeleted = update(uuid);
    toDeleted.triggerMode = "onDeleted";
    test::awaitTask(tools.updateRule(toDeleted, {}));
    EXPECT_EQ(stored(uuid).triggerMode, "event");
    EXPECT_EQ(stored(uuid).triggers, QList<RuleTriggerType>{RuleTriggerType::onDeleted});
}

// Walks one rule through create, new time, off, on and delete. Each wait also sets up the next
// step, so the order matters.
TEST_F(RuleToolOperationsTest, TheSchedulerFollowsEveryChangeOfAScheduledRule) {
    const QString inbox = files.mkdir("inbox");
    RuleCreateInput in = input("nightly", {inbox}, moveTo().toUtf8().constData());
    in.triggerMode = "schedule";
    in.scheduleConfig = ToolJson{{"cron", "0 3 * * *"}};
    const QString uuid = uuidOf(create(in));
    // Makes a condition for qWaitFor. Hour and minute are captured by value because the returned
    // lambda outlives this call, while uuid belongs to the test and can be held by reference. Only
    // the time of day is compared, so the result does not depend on the date of the run.
    const auto firesAt = [&](int hour, int minute) {
        return [this, &uuid, hour, minute] {
            const std::optional<DateTime> due = scheduler.pendingTriggerOf(uuid);
            return due && due->toQDateTime().time() == QTime(hour, minute);
        };
    };
    const auto noTimer = [&] { return !scheduler.pendingTriggerOf(uuid).has_value(); };
    EXPECT_TRUE(QTest::qWaitFor(firesAt(3, 0), kWaitMs));

    RuleUpdateInput retimed = update(uuid);
    retimed.scheduleConfig = ToolJson{{"cron", "30 4 * * *"}};
    test::awaitTask(tools.updateRule(retimed, {}));
    // Waiting for 04:30 and not just for a timer matters, since the old 03:00 timer would satisfy
    // the weaker check.
    EXPECT_TRUE(QTest::qWaitFor(firesAt(4, 30), kWaitMs));
    test::awaitTask(tools.toggleRule(false, uuid, {}));
    EXPECT_TRUE(QTest::qWaitFor(noTimer, kWaitMs));
    test::awaitTask(tools.toggleRule(true, uuid, {}));
    // Switching on brings the timer back from the stored schedule, as the toggle carries no time.
    // It also ensures that a timer exists before the delete, so the last wait cannot pass on the
    // absence left by switching off.
    EXPECT_TRUE(QTest::qWaitFor(firesAt(4, 30), kWaitMs));
    test::awaitTask(tools.deleteRule(uuid, confirmed()));
    EXPECT_TRUE(QTest::qWaitFor(noTimer, kWaitMs));
}

TEST_F(RuleToolOperationsTest, OnlyCronTextsTheSchedulerReadsAsWrittenAreStored) {
    const QString inbox = files.mkdir("inbox");
    // The accepted forms reach up to the limits: minute 59, hour 23, day 31, weekday 7, and an
    // hour step of 23. Weekdays may be a range, a list or a mix of both, as in "1,3,6-7".
    const char *accepted[] = {"0 8 * * *",   "  59   23 * * *  ", "30 9 * * 1-5", "0 8 * * 1,3,6-7",
                              "15 6 31 * *", "*/15 * * * *",      "5 */23 * * *"};
    for (const char *cron : accepted) {
        SCOPED_TRACE(cron);
        RuleCreateInput in = input("timed", {inbox}, "[]");
        in.scheduleConfig = ToolJson{{"cron", cron}};
        // The text is kept exactly as given, so the entry with extra spaces is stored with them.
        EXPECT_EQ(stored(uuidOf(create(in))).scheduleConfig, QString::fromStdString(in.scheduleConfig->dump()));
    }
    // Target for the refused updates below. It starts without a schedule, so a refused one that
    // got through would show at the end.
    const QString uuid = uuidOf(create(input("untimed", {inbox}, "[]")));
    // Taken after the creates above, so that the final count shows whether a refused create left a
    // rule behind.
    const int count = int(RuleRepository(db.store()).getAllRules(uid).size());
    // Each of these would run at other times than written, or never.
    const char *refused[] = {"0 3 1 1 *",    "0 * * * *",    "0,30 8 * * *", "*/5 * * * 1",  "0 8 * * 0",
                             "0 8 * * 5-1",  "0 8 * * 1-8",  "60 8 * * *",   "0 24 * * *",   "0 8 0 * *",
                             "0 8 32 * *",   "0 8 15 * 1",   "*/0 * * * *",  "*/60 * * * *", "0 */24 * * *",
                             "*/5 1 * * *",  "-1 8 * * *",   "0 8 * *",      "0 8 * * * *",  ""};
    // Many entries lie one step past a limit: minute 60, hour 24, days 0 and 32, weekdays 0 and 8,
    // steps of 60 minutes and 24 hours. Others reverse a range (5-1), set day and weekday
    // together, or have four or six fields instead of five. Each is tried as a create and as an
    // update, since both take a schedule.
    for (const char *cron : refused) {
        SCOPED_TRACE(cron);
        RuleCreateInput in = input("timed", {inbox}, "[]");
        in.scheduleConfig = ToolJson{{"cron", cron}};
        // Only the start is compared, because the message goes on after the first accepted form.
        EXPECT_TRUE(refusalOf(tools.createRule(in, {}))
                        .startsWith(QString("400 INVALID_PARAMETER Unsupported schedule \"%1\". Accepted cron "
                                            "forms: \"M H * * *\" (daily)")
                                        .arg(cron)));
        RuleUpdateInput change = update(uuid);
        change.scheduleConfig = ToolJson{{"cron", cron}};
        EXPECT_FALSE(refusalOf(tools.updateRule(change, {})).isEmpty());
    }
    EXPECT_EQ(RuleRepository(db.store()).getAllRules(uid).size(), count);
    EXPECT_EQ(stored(uuid).scheduleConfig, std::nullopt);
}

TEST_F(RuleToolOperationsTest, UpdateChangesOnlyWhatIsGivenAndRebuildsTheFolderSettings) {
    const QString a = files.mkdir("a");
    const QString b = files.mkdir("b");
    RuleCreateInput in = input("Tidy", {a}, moveTo().toUtf8().constData());
    in.includeSubfolders = false;
    in.description = "keep";
    const QString uuid = uuidOf(create(in));
    // Drops the event of the create, so that the names compared below belong to the update alone.
    published.clear();

    RuleUpdateInput flagOnly = update(uuid);
    flagOnly.includeSubfolders = false;
    flagOnly.name = "Renamed";
    const ToolJson answer = test::awaitTask(tools.updateRule(flagOnly, {}));
    EXPECT_EQ(answer["status"], "updated");
    EXPECT_EQ(answer["message"], "Rule \"Renamed\" updated.");
    EXPECT_EQ(eventNames(), QStringList{"rules.updated"});
    EXPECT_EQ(published[0].message, "Rule updated: Renamed");

    // Folders are given without includeSubfolders. The settings are then rebuilt with true for
    // each folder, even for a, which was created with false: the earlier flag is not carried over.
    RuleUpdateInput foldersOnly = update(uuid);
    foldersOnly.sourceDirs = QStringList{a, b};
    foldersOnly.conditions = ToolJson::parse(R"([{"type":"name","op":"startsWith","value":"x"}])");
    test::awaitTask(tools.updateRule(foldersOnly, {}));
    const Rule rule = stored(uuid);
    EXPECT_EQ(rule.name, "Renamed");
    EXPECT_EQ(rule.description, "keep");
    EXPECT_EQ(rule.sourceDirsMeta,
              QString(R"([{"path":"%1","includeSubfolders":true},{"path":"%2","includeSubfolders":true}])")
                  .arg(a, b));
    EXPECT_EQ(rule.conditions.value(0).operator_, ConditionOperator::startsWith);
    // The actions were not given in either update, so the single move from the create is still
    // there.
    EXPECT_EQ(rule.actions.size(), 1);
}

TEST_F(RuleToolOperationsTest, UnknownTypeWordsStoreNothing) {
    const QString inbox = files.mkdir("inbox");
    EXPECT_EQ(refusalOf(tools.createRule(input("r", {inbox}, R"([{"type":"cp","destination":"/x"}])"), {})),
              "400 INVALID_PARAMETER Unknown action type: cp");
    // Type words are case-sensitive: "ext" is accepted throughout these tests, "Ext" is not.
    RuleCreateInput badCondition = input("r", {inbox}, "[]");
    badCondition.conditions = ToolJson::parse(R"([{"type":"Ext","value":"pdf"}])");
    EXPECT_EQ(refusalOf(tools.createRule(badCondition, {})),
              "400 INVALID_PARAMETER Unknown condition type: Ext");

    const QString uuid = uuidOf(create(input("r", {inbox}, moveTo().toUtf8().constData())));
    RuleUpdateInput bad = update(uuid);
    // A valid change sits next to the bad action to show that an update is all or nothing: the
    // name is still "r" afterwards.
    bad.name = "changed";
    bad.actions = ToolJson::parse(R"([{"type":"mv"}])");
    EXPECT_EQ(refusalOf(tools.updateRule(bad, {})), "400 INVALID_PARAMETER Unknown action type: mv");
    EXPECT_EQ(stored(uuid).name, "r");
    EXPECT_EQ(RuleRepository(db.store()).getAllRules(uid).size(), 1);
    // Only the one successful create is announced; the three refusals publish nothing.
    EXPECT_EQ(eventNames(), QStringList{"rules.created"});
}

TEST_F(RuleToolOperationsTest, UnattendedRulesWithHighRiskStepsNeedTheirConfirmations) {
    const QString inbox = files.mkdir("inbox");
    const char *recycle = R"([{"type":"delete"}])";
    // The text refusalOf gives for this refusal, shared by the update and toggle checks below.
    const QString denied =
        "403 Err_PolicyDenied Rules that run unattended with high-risk actions need explicit "
        "confirmation (--confirm).";
    // Caught by hand because the error's details are checked as well as its code. FAIL covers the
    // case in which nothing is thrown.
    try {
        test::awaitTask(tools.createRule(input("wipe", {inbox}, recycle), {}));
        FAIL() << "created";
    } catch (const McpToolException &error) {
        EXPECT_EQ(error.code(), "Err_PolicyDenied");
        EXPECT_EQ(error.details().dump(),
                  R"({"missing_flags":["allow_destructive"],"rule_set_version":"mcp-policy-v1"})");
    }
    EXPECT_TRUE(RuleRepository(db.store()).getAllRules(uid).isEmpty());
    EXPECT_TRUE(published.empty());

    // This one flag is enough for a plain delete, but the same grants are refused below once the
    // action becomes a permanent delete.
    ToolGrants destructive;
    destructive.confirmations.allow_destructive = true;
    const QString granted = uuidOf(create(input("wipe", {inbox}, recycle), destructive));

    // An update giving a permanent delete to the enabled rule needs both of its flags.
    RuleUpdateInput permanent = update(granted);
    permanent.actions = ToolJson::parse(R"([{"type":"delete","params":{"mode":"permanent"}}])");
    EXPECT_EQ(refusalOf(tools.updateRule(permanent, destructive)), denied);
    RuleUpdateInput rename = update(granted);
    rename.name = "renamed";
    // An empty text means no refusal. The rename needs no grants although the enabled rule still
    // holds its delete, because the update does not touch the actions.
    EXPECT_EQ(refusalOf(tools.updateRule(rename, {})), "");

    // A disabled rule may hold them; switching it on is judged like a create.
    RuleCreateInput off =
        input("later", {inbox}, R"([{"type":"copy","destination":"/x","conflict_strategy":"overwrite"}])");
    off.enabled = false;
    const QString later = uuidOf(create(off));
    EXPECT_EQ(refusalOf(tools.toggleRule(true, later, {})), denied);
    // The refusal comes before anything is written, so the rule is still off.
    EXPECT_FALSE(stored(later).isEnabled);
    ToolGrants overwrite;
    overwrite.confirmations.allow_overwrite = true;
    overwrite.confirmations.allow_destructive = true;
    EXPECT_EQ(test::awaitTask(tools.toggleRule(true, later, overwrite))["status"], "success");

    // A rule run only by hand is never unattended.
    RuleCreateInput manual = input("manual", {inbox}, recycle);
    manual.triggerMode = "manual";
    EXPECT_EQ(refusalOf(tools.createRule(manual, {})), "");
}

TEST_F(RuleToolOperationsTest, ToggleValidatesASwitchOnAndMovesTheRuleFirst) {
    const QString inbox = files.mkdir("inbox");
    const QString missing = files.file("missing");
    // The second folder is never created, and the conditions are emptied next. The rule therefore
    // breaks two requirements, and the message expected below shows that the folder is checked
    // before the conditions.
    RuleCreateInput in = input("Tidy", {inbox, missing}, "[]");
    in.conditions = ToolJson::array();
    in.enabled = false;
    const QString uuid = uuidOf(create(in));
    // Priority follows the position in the list, so the rule gets 1. Starting from 0 would hide
    // the move to the front that is checked later.
    RuleRepository(db.store()).updateRulesPriority({"x", uuid}, uid);
    published.clear();

    const ToolJson refused = test::awaitTask(tools.toggleRule(true, uuid, {}));
    // A failed validation is a normal answer with its own status, unlike a missing confirmation,
    // which is thrown.
    EXPECT_EQ(refused["status"], "validation_failed");
    EXPECT_EQ(refused["message"], ("Source directory does not exist: " + missing).toStdString());
    EXPECT_EQ(refused["data"].dump(),
              QString(R"({"uuid":"%1","name":"Tidy","enabled":false})").arg(uuid).toStdString());
    EXPECT_EQ(stored(uuid).priority, 1);
    EXPECT_TRUE(published.empty());

    // The same incomplete rule can be switched off, as only switching on is validated. The toggle
    // moves it from priority 1 to 0.
    const ToolJson off = test::awaitTask(tools.toggleRule(false, uuid, {}));
    EXPECT_EQ(off["status"], "success");
    EXPECT_EQ(off["message"], "Rule \"Tidy\" disabled.");
    EXPECT_EQ(off["data"], ToolService::_serializeRule(stored(uuid)));
    EXPECT_EQ(stored(uuid).priority, 0);
    EXPECT_EQ(eventNames(), QStringList{"rules.toggled"});
    EXPECT_EQ(published[0].message, "Rule \"Tidy\" disabled.");

    // Each case breaks one requirement and satisfies the others, so the reason can only come from
    // that field. Creating such a rule succeeds; the gaps are reported when it is switched on.
    struct Case {
        QStringList dirs;
        const char *conditions;
        const char *actions;
        QString name;
        QString reason;
    };
    const char *ext = R"([{"type":"ext","value":"pdf"}])";
    const std::vector<Case> cases = {
        {{}, ext, R"([{"type":"delete"}])", "n", "Source directory is required"},
        {{inbox}, "[]", R"([{"type":"delete"}])", "n", "At least one condition is required"},
        {{inbox}, ext, "[]", "n", "At least one action is required"},
        {{inbox},
         ext,
         R"([{"type":"copy","destination":""}])",
         "n",
         "Move/copy action requires a destination path"},
        {{inbox}, ext, R"([{"type":"rename"}])", "n", "Rename action requires a name template"},
        {{inbox}, ext, R"([{"type":"createDir"}])", "", "Rule name is required"},
    };
    for (const Case &c : cases) {
        RuleCreateInput bad = input(c.name, c.dirs, c.actions);
        bad.conditions = ToolJson::parse(c.conditions);
        bad.enabled = false;
        // Two of the cases hold a delete action, and a switch-on without confirmations can be
        // refused by exception instead of giving this answer.
        const ToolJson answer = test::awaitTask(tools.toggleRule(true, uuidOf(create(bad)), confirmed()));
        EXPECT_EQ(answer["message"], c.reason.toStdString());
    }
}

TEST_F(RuleToolOperationsTest, ReorderCountsEveryGivenUuidAndStatsNeedNoRule) {
    const QString inbox = files.mkdir("inbox");
    RuleCreateInput in = input("a", {inbox}, "[]");
    in.enabled = false;
    const QString a = uuidOf(create(in));
    // The same input is created twice: names need not be unique, and each create gives its own
    // uuid.
    const QString b = uuidOf(create(in));
    published.clear();

    // The unknown uuid keeps its place in the order. b gets 0, the unknown one takes 1 and a gets
    // 2, and the count of 3 is the number of uuids given, not of rules found.
    const ToolJson answer = test::awaitTask(tools.reorderRules({b, "unknown", a}));
    EXPECT_EQ(answer["message"], "Rules reordered. 3 rules updated.");
    EXPECT_EQ(answer["data"].dump(), R"({"reordered_count":3})");
    EXPECT_EQ(stored(b).priority, 0);
    EXPECT_EQ(stored(a).priority, 2);
    EXPECT_EQ(eventNames(), QStringList{"rules.reordered"});

    // An unknown uuid gives zero counts and a null time here, where the lookups of a rule answer
    // 404.
    const ToolJson stats = test::awaitTask(tools.getRuleStats("nobody-knows"));
    EXPECT_EQ(stats["data"].dump(),
              R"({"rule_uuid":"nobody-knows","total":0,"success":0,"failed":0,"lastExecutedAt":null})");
    EXPECT_FALSE(stats.contains("message"));
}

TEST_F(RuleToolOperationsTest, LookupsReachOnlyTheUsersLiveAutomaticRules) {
    const QString inbox = files.mkdir("inbox");
    const QString mine = uuidOf(create(input("mine", {inbox}, moveTo().toUtf8().constData())));

    // Each of the two rules misses in one respect: this one belongs to the user but is of the
    // watchdog kind, the next belongs to another user. Both are saved through the repositories,
    // which lets the test choose their uuid and owner.
    Rule protection;
    protection.kind = RuleKind::watchdog;
    protection.uuid = "protection-" + uid;
    protection.uid = uid;
    protection.target = inbox;
    LibraryRepository(db.store()).saveWatchdogRule(protection);
    Rule foreign;
    foreign.uuid = "foreign-" + uid;
    foreign.uid = "someone-else";
    RuleRepository(db.store()).saveRule(foreign);

    const QString notFound = "404 Err_RuleNotFound Rule not found.";
    // Both get the same answer as a rule that does not exist, so a caller cannot tell from it that
    // the uuid is in use.
    for (const QString &uuid : {protection.uuid, foreign.uuid}) {
        EXPECT_EQ(refusalOf(tools.getRule(uuid)), notFound);
        EXPECT_EQ(refusalOf(tools.toggleRule(false, uuid, {})), notFound);
        EXPECT_EQ(refusalOf(tools.updateRule(update(uuid), {})), notFound);
        // The confirmation is needed to get as far as the lookup; without it the delete would stop
        // at its 403.
        EXPECT_EQ(refusalOf(tools.deleteRule(uuid, confirmed())), notFound);
    }
    // The toggle above tried to switch this rule off, so its being enabled shows that the refusal
    // had no effect on it.
    EXPECT_TRUE(LibraryRepository(db.store()).getWatchdogRules(uid).value(0).isEnabled);

    // A delete needs --confirm before anything is read, then soft-deletes and stops the watch.
    EXPECT_EQ(refusalOf(tools.deleteRule("unknown", {})),
              "403 DELETE_CONFIRM_REQUIRED Delete requires --confirm");
    // The watch must be seen running first, or the last check could pass simply because it had not
    // started yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.isWatching(inbox); }, kWaitMs));
    published.clear();
    const ToolJson deleted = test::awaitTask(tools.deleteRule(mine, confirmed()));
    EXPECT_EQ(deleted["status"], "deleted");
    EXPECT_EQ(deleted["message"], "Rule \"mine\" deleted.");
    EXPECT_EQ(deleted["data"].dump(), QString(R"({"uuid":"%1","name":"mine"})").arg(mine).toStdString());
    EXPECT_EQ(eventNames(), QStringList{"rules.deleted"});
    EXPECT_EQ(refusalOf(tools.getRule(mine)), notFound);
    // The watch ends with the deleted rule, although the protection rule still has the same folder
    // as its target.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor.isWatching(inbox); }, kWaitMs));
}
