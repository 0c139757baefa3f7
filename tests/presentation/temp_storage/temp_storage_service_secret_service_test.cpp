// The temporary storage mode over a signed-in user, the real store and real folders.
#include "temp_storage_fixture.h"

#include "core/app_logger.h"
#include "data/services/settings_store.h"
#include "platform/global_hotkeys.h"

#include <QDate>
#include <QFileInfo>
#include <QUuid>

using namespace quillmarsh;

namespace {

// Checks how the storage mode turns its saved settings into one stored system rule, removes that
// rule on a stop, picks a task up again after a restart and reads its hotkey from the settings.
// Most cases save a configuration, call toggleStorage and then compare what the service reports
// with what storedRule finds in the store. toggleStorage starts an idle service and stops an
// active one, so the order of calls decides what each one does. It returns true for a running task
// and false both after a stop and after a refused start, so the cases also look at the status or
// the message.
class TempStorageTest : public test::TempStorageFixture {
protected:
    QString desktop() const { return platform::desktopFolder(); }
    QString downloads() const { return platform::downloadsFolder(); }

    // An enabled system rule of the current user, stored as an earlier run left it.
    Rule leftSystemRule(const QString &name, const QString &folder, const QStringList &sources) {
        // The builder fills in the conditions and actions; the name is set again below so that the
        // stored name is exactly the argument, prefix included.
        Rule rule = TempStorageService::buildSystemRule(QStringLiteral("临时收纳"), name, folder, sources);
        rule.name = name;
        rule.uid = UserContext::instance().uid();
        RuleRepository(DatabaseService::instance().store()).saveRule(rule);
        // The save goes straight to the store, past the view model, so the view model's list
        // learns of the rule only through this reload.
        test::awaitTask(rules->loadRules());
        return rule;
    }
};

TEST_F(TempStorageTest, AStartStoresExactlyTheSystemRuleAndAStopRemovesIt) {
    const QString custom = folder.mkdir(QStringLiteral("projects"));
    // The arguments are the custom folders, the desktop flag, the downloads flag, the custom-name
    // flag and the name. The blanks round the name must be trimmed: "  Trip  " gives the folder
    // 临时收纳_Trip and a rule name ending in ": Trip".
    test::awaitTask(service().saveConfig({custom}, true, false, true, QStringLiteral("  Trip  ")));
    ASSERT_TRUE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));

    const QString storage = desktop() + QStringLiteral("/临时收纳_Trip");
    EXPECT_TRUE(QFileInfo(storage).isDir());
    EXPECT_EQ(service().status(), StorageStatus::active);
    EXPECT_EQ(service().activeFolderPath(), storage);
    const std::optional<Rule> stored = storedRule(*service().activeRuleUuid());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("[System] 临时收纳: Trip"));
    EXPECT_EQ(stored->description, QStringLiteral("临时收纳 auto rule"));
    EXPECT_TRUE(stored->isEnabled);
    EXPECT_TRUE(stored->isSystemRule);
    EXPECT_EQ(stored->priority, 0);
    EXPECT_EQ(stored->uid, UserContext::instance().uid());
    EXPECT_EQ(stored->triggers,
              (QList<RuleTriggerType>{RuleTriggerType::onCreated, RuleTriggerType::onModified}));
    // The desktop comes first, then the custom folder; the downloads folder is switched off and
    // adds nothing.
    EXPECT_EQ(stored->sourceDirs, (QStringList{desktop(), custom}));
    ASSERT_EQ(stored->conditions.size(), 1);
    // The storage folder lies on the desktop, which is itself watched. Without this exclusion the
    // files moved into it would match the rule again.
    EXPECT_EQ(stored->conditions[0].type, ConditionType::pathExclude);
    EXPECT_EQ(stored->conditions[0].operator_, ConditionOperator::notContains);
    EXPECT_EQ(stored->conditions[0].value, storage);
    EXPECT_EQ(stored->conditions[0].label, QStringLiteral("排除路径"));
    ASSERT_EQ(stored->actions.size(), 1);
    EXPECT_EQ(stored->actions[0].type, ActionType::moveFile);
    EXPECT_EQ(stored->actions[0].destination, storage);
    EXPECT_EQ(stored->actions[0].conflictStrategy, ConflictResolution::rename);
    EXPECT_FALSE(stored->actions[0].renameTemplate);
    EXPECT_EQ(stored->triggerMode, QStringLiteral("event"));
    EXPECT_EQ(stored->debounceSeconds, 3);
    EXPECT_FALSE(stored->conditionsJson);

    // Kept before the stop, because the removed rule is looked up by this uuid afterwards.
    const QString uuid = *service().activeRuleUuid();
    EXPECT_FALSE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
    EXPECT_EQ(service().status(), StorageStatus::idle);
    EXPECT_FALSE(service().activeFolderPath());
    EXPECT_FALSE(storedRule(uuid));
    // A stop takes away the rule only; the folder with the collected files stays.
    EXPECT_TRUE(QFileInfo(storage).isDir());
}

TEST_F(TempStorageTest, ABlankNameTakesTodayAndSlashesStayOutOfTheFolderName) {
    // A name of blanks counts as no name even with the custom-name flag set, so the date of the
    // day takes its place.
    test::awaitTask(service().saveConfig({}, true, true, true, QStringLiteral("   ")));
    ASSERT_TRUE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(service().activeFolderPath(), desktop() + QStringLiteral("/临时收纳_") + today);
    // With both flags on and no custom folder, the sources are the desktop and then the downloads.
    EXPECT_EQ(storedRule(*service().activeRuleUuid())->sourceDirs, (QStringList{desktop(), downloads()}));
    // Stops the first task; otherwise the next toggle would stop it instead of starting one with
    // the new name.
    test::awaitTask(service().toggleStorage(rules.get(), user.get()));

    // The slash and the control character each become an underscore in the folder name, while the
    // colon and the blank stay: a_b_: c. The hex escape ends at the colon, which is no hex digit;
    // a letter from a to f in its place would be read as part of it.
    test::awaitTask(service().saveConfig({}, true, true, true, QStringLiteral("a/b\x01: c")));
    ASSERT_TRUE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
    EXPECT_EQ(service().activeFolderPath(), desktop() + QStringLiteral("/临时收纳_a_b_: c"));
    // Only the folder name is rewritten; the rule keeps the name as it was given.
    EXPECT_EQ(storedRule(*service().activeRuleUuid())->name, QStringLiteral("[System] 临时收纳: a/b\x01: c"));
}

TEST_F(TempStorageTest, RefusedStartsStoreNoRuleAndSayWhy) {
    // Neither flag is set and there is no custom folder, so there is nothing to watch and the
    // start is refused.
    test::awaitTask(service().saveConfig({}, false, false, false, QStringLiteral("Empty")));
    EXPECT_FALSE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
    EXPECT_EQ(service().status(), StorageStatus::idle);
    EXPECT_FALSE(service().lastStartMessage().isEmpty());
    // The refusal comes before the folder is made, so no empty folder is left on the desktop.
    EXPECT_FALSE(QFileInfo::exists(desktop() + QStringLiteral("/临时收纳_") + service().taskName()));

    test::awaitTask(service().saveConfig({}, true, false, true, QStringLiteral("Signed out")));
    // The sources are fine this time; the null user alone causes the refusal.
    EXPECT_FALSE(test::awaitTask(service().toggleStorage(rules.get(), nullptr)));
    EXPECT_EQ(service().lastStartMessage(), QStringLiteral("请先登录后再创建规则"));
    EXPECT_TRUE(std::none_of(rules->rules().begin(), rules->rules().end(),
                             [](const Rule &rule) { return rule.isSystemRule; }));
    EXPECT_TRUE(logText().contains(QStringLiteral("临时收纳启动失败: 请先登录后再创建规则")));
}

TEST_F(TempStorageTest, AStopRemovesEveryEnabledSystemRule) {
    const QString first = folder.mkdir(QStringLiteral("first"));
    leftSystemRule(QStringLiteral("[System] 临时收纳: old"), first, {desktop()});
    ASSERT_TRUE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
    // Stored while the task runs, so it is neither the rule the service started nor one that was
    // there before. Its removal shows that a stop goes by the kind of rule and not just by the
    // active uuid.
    leftSystemRule(QStringLiteral("[System] 临时收纳: twin"), first, {desktop()});
    test::awaitTask(service().toggleStorage(rules.get(), user.get()));
    EXPECT_TRUE(std::none_of(rules->rules().begin(), rules->rules().end(),
                             [](const Rule &rule) { return rule.isSystemRule; }));
}

TEST_F(TempStorageTest, RestoreAdoptsTheLastSystemRuleOrRemovesItWhenItsFolderIsGone) {
    const QString storage = folder.mkdir(QStringLiteral("kept"));
    const QString oldDownloads = folder.mkdir(QStringLiteral("Downloads-old"));
    const QString earlier =
        leftSystemRule(QStringLiteral("[System] 临时收纳: earlier"), storage, {desktop()}).uuid;
    // Saved after the earlier rule and over the same folder, so it is the one to adopt. The second
    // colon in its name is deliberate: the task name is read from what follows the last colon, "B"
    // and not "Plan: B".
    const Rule kept =
        leftSystemRule(QStringLiteral("[System] 临时收纳: Plan: B"), storage, {downloads(), oldDownloads});
    test::awaitTask(service().restoreActiveState(rules.get()));
    EXPECT_EQ(service().activeRuleUuid(), kept.uuid);
    EXPECT_EQ(service().activeFolderPath(), storage);
    EXPECT_EQ(service().taskName(), QStringLiteral("B"));
    // The source list is sorted back into the settings: the downloads folder sets its flag, the
    // absent desktop clears the other one, and a folder that is neither becomes a custom path.
    EXPECT_FALSE(service().fromDesktop());
    EXPECT_TRUE(service().fromDownloads());
    EXPECT_EQ(service().customPaths(), QStringList{oldDownloads});
    EXPECT_FALSE(storedRule(earlier));
    EXPECT_TRUE(storedRule(kept.uuid));

    // Stops the adopted task, so that the second restore begins from an idle service.
    test::awaitTask(service().toggleStorage(rules.get(), user.get()));
    // Only a path is needed here; the folder is never created, which is what makes the rule stale.
    const QString gone = folder.file(QStringLiteral("gone"));
    const Rule stale = leftSystemRule(QStringLiteral("[System] 临时收纳: stale"), gone, {desktop()});
    test::awaitTask(service().restoreActiveState(rules.get()));
    EXPECT_EQ(service().status(), StorageStatus::idle);
    EXPECT_FALSE(storedRule(stale.uuid));
}

TEST_F(TempStorageTest, HotkeysReadBackAsStoredAndBadOnesAreNoHotkey) {
    TempStorageHotKey hotKey;
    hotKey.identifier = QStringLiteral("3b1a7c52-0000-4000-8000-000000000001");
    hotKey.usageCode = 0x00070017; // T
    hotKey.modifiers = {QStringLiteral("alt"), QStringLiteral("control")};
    const QString json = hotKey.toJson();
    // The whole text is compared, so the order of the keys and the lack of blanks count too.
    // 458775 is 0x00070017 in decimal.
    EXPECT_EQ(json, QStringLiteral(
                        R"({"identifier":"3b1a7c52-0000-4000-8000-000000000001",)"
                        R"("key":{"usageCode":458775},"modifiers":["alt","control"],"scope":"system"})"));
    const TempStorageHotKey back = TempStorageHotKey::fromJson(json);
    EXPECT_EQ(back.identifier, hotKey.identifier);
    EXPECT_EQ(back.usageCode, hotKey.usageCode);
    EXPECT_EQ(back.modifiers, hotKey.modifiers);

    // When both codes are present, keyId wins and usageCode is dropped. The missing scope becomes
    // "system" and the missing identifier a new UUID.
    const TempStorageHotKey sparse = TempStorageHotKey::fromJson(R"({"key":{"keyId":116,"usageCode":4}})");
    EXPECT_EQ(sparse.keyId, 116);
    EXPECT_FALSE(sparse.usageCode);
    EXPECT_EQ(sparse.scope, QStringLiteral("system"));
    // fromString gives a null UUID for text that is not one, so this proves the identifier was
    // filled with a real one.
    EXPECT_FALSE(QUuid::fromString(sparse.identifier).isNull());
    // In turn: no JSON, JSON that is no object, a usage code that is not accepted, and a key
    // without a code.
    for (const char *bad : {"not json", "[1,2]", R"({"key":{"usageCode":1}})", R"({"key":{}})"}) {
        EXPECT_THROW(TempStorageHotKey::fromJson(QString::fromUtf8(bad)), HotkeyFormatError) << bad;
    }

    // A stored value that is no hotkey leaves none, and stays stored.
    SettingsStore().setString(QString::fromLatin1(TempStorageService::kHotkeyKey), QStringLiteral("oops"));
    test::awaitTask(service().init());
    EXPECT_FALSE(service().hotKey());
    EXPECT_EQ(SettingsStore().getString(QString::fromLatin1(TempStorageService::kHotkeyKey)),
              QStringLiteral("oops"));
}

TEST_F(TempStorageTest, WithoutAnXServerTheHotkeyIsUnavailableAndStartUpGoesOn) {
    // The case needs the connection to the X server to fail, which it can't count on where a
    // display is set.
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        GTEST_SKIP() << "an X server is reachable here";
    }
    TempStorageHotKey hotKey;
    hotKey.identifier = QStringLiteral("k");
    hotKey.usageCode = 0x00070017;
    // Written straight into the settings, so init() meets it as a hotkey left by an earlier run.
    SettingsStore().setString(QString::fromLatin1(TempStorageService::kHotkeyKey), hotKey.toJson());
    test::awaitTask(service().init());
    EXPECT_FALSE(service().hotkeyAvailable());
    // Knowing the hotkey and being able to register it are separate states: the stored one is kept
    // although it can't work here.
    EXPECT_TRUE(service().hotKey());
    EXPECT_TRUE(logText().contains(QStringLiteral("全局快捷键不可用")));
    // At start-up the failure is only logged, but a direct request to set a hotkey must tell its
    // caller.
    EXPECT_THROW(test::awaitTask(service().setHotkey(hotKey)), platform::HotkeyError);
}

} // namespace
