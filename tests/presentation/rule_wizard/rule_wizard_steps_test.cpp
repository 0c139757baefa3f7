// The condition, action and scope steps of the rule wizard on their own: what each control
// reports, over real folders of the test's home.
#include "presentation/action_editor/rule_action_step_state.h"
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/rule_wizard/rule_scope_step_state.h"
#include "presentation/rule_wizard/schedule_editing.h"

#include "platform/date_time.h"
#include "support/process_services.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// The op is "contains" for each type, even where the editor would offer others; these tests look
// at the tree's shape and not at whether the operator suits the type.
QVariantMap leaf(const QString &type, const QString &value, const QString &label = "condTypeName") {
    return {{"type", type}, {"label", label}, {"op", "contains"}, {"value", value}, {"isGroup", false}, {"exclude", false}};
}

QVariantMap group(const QString &logic, const QVariantList &items) {
    return {{"isGroup", true}, {"logic", logic}, {"items", items}, {"exclude", false}};
}

// A condition step whose reports are stored back as its host would.
struct ConditionHost {
    RuleConditionStepState step;
    QString removedLabel;

    // The step is given its tree before the report is connected. From then on each reported tree
    // goes back in through setInputs within the same call, so a test can read nodes() right after
    // an edit.
    ConditionHost(const QString &logic, const QVariantList &nodes) {
        step.setInputs(logic, nodes);
        QObject::connect(&step, &RuleConditionStepState::treeReported,
                         [this](const QString &l, const QVariantList &n) { step.setInputs(l, n); });
        QObject::connect(&step, &RuleConditionStepState::leafRemoved, [this](const QString &label) { removedLabel = label; });
    }
};

// Undo must bring back the group as well as the leaf, so the tree is compared as a whole with the
// one it started from.
TEST(RuleConditionStep, RemovingAGroupsLastLeafRemovesTheGroupAndUndoRevivesIt) {
    const QVariantList tree{leaf("name", "a"), group("AND", {leaf("ext", "pdf", "condTypeExt")})};
    ConditionHost host("OR", tree);
    // The first argument is the path to the list, here the group at root position 1, and the
    // second the leaf's place in that list.
    host.step.removeLeaf({1}, 0);
    EXPECT_EQ(host.step.nodes(), QVariantList{leaf("name", "a")});
    EXPECT_EQ(host.removedLabel, QStringLiteral("condTypeExt"));
    EXPECT_TRUE(host.step.undoAvailable());
    host.step.undoRemoval();
    EXPECT_EQ(host.step.nodes(), tree);
    EXPECT_EQ(host.step.rootLogic(), QStringLiteral("OR"));
    EXPECT_FALSE(host.step.undoAvailable());
}

TEST(RuleConditionStep, GroupsChangeInPlaceAndAddsLandInTheCurrentTree) {
    ConditionHost host("AND", {leaf("name", "a")});
    // A new group under an AND root starts empty with OR.
    host.step.addSubGroup();
    EXPECT_EQ(host.step.nodes().last(), QVariant(group("OR", {})));

    // The tree changes while an add is pending: the add goes to the tree as it stands.
    const QVariantList changed{leaf("name", "b"), group("OR", {})};
    host.step.setInputs("AND", changed);
    host.step.addNewItem({1}, leaf("size", "0", "condTypeSize"));
    EXPECT_EQ(host.step.nodes(), (QVariantList{leaf("name", "b"), group("OR", {leaf("size", "0", "condTypeSize")})}));

    // The path {1} flips the group from OR to AND and keeps its item; the empty path flips the
    // root.
    host.step.toggleLogic({1});
    EXPECT_EQ(host.step.itemsAt({1}).size(), 1);
    EXPECT_EQ(host.step.logicAt({1}), QStringLiteral("AND"));
    host.step.toggleLogic({});
    EXPECT_EQ(host.step.rootLogic(), QStringLiteral("OR"));

    host.step.removeGroup({1});
    EXPECT_EQ(host.step.nodes(), QVariantList{leaf("name", "b")});
    // Removing a whole group by its own button offers no undo, unlike removing a group's last
    // leaf.
    EXPECT_FALSE(host.step.undoAvailable());
}

// isPartHighlighted is given a row's position and a part, but no path. The edited leaf is at
// position 0 of the group, and the question for position 0 does not say which list is meant.
TEST(RuleConditionStep, ThePartBeingEditedIsLitAtItsPositionInEveryList) {
    ConditionHost host("AND", {leaf("name", "a"), group("OR", {leaf("size", "0", "condTypeSize")})});
    EXPECT_FALSE(host.step.isPartHighlighted(0, "op"));
    host.step.editCondition({1}, 0, "op");
    EXPECT_TRUE(host.step.isPartHighlighted(0, "op"));
    EXPECT_FALSE(host.step.isPartHighlighted(0, "type"));
    EXPECT_FALSE(host.step.isPartHighlighted(0, "value"));
    EXPECT_FALSE(host.step.isPartHighlighted(1, "op"));
    // Picking an operator finishes that part and moves the editor on to the value, so the light
    // moves from "op" to "value".
    host.step.pickOperator("greaterThan");
    EXPECT_TRUE(host.step.isPartHighlighted(0, "value"));
    EXPECT_FALSE(host.step.isPartHighlighted(0, "op"));
    host.step.closeOverlay();
    EXPECT_FALSE(host.step.isPartHighlighted(0, "value"));
    // A new condition has no row yet.
    host.step.addCondition({});
    EXPECT_FALSE(host.step.isPartHighlighted(0, "type"));
    // Position 1 is the existing group's place, so neither of the rows already there lights up for
    // the condition being added.
    EXPECT_FALSE(host.step.isPartHighlighted(1, "type"));
}

// A root that is neither AND nor OR is treated like AND by the switch: the first press gives OR.
TEST(RuleConditionStep, ARootOfUnknownLogicTurnsToOr) {
    ConditionHost host("XOR", {leaf("name", "a")});
    host.step.toggleLogic({});
    EXPECT_EQ(host.step.rootLogic(), QStringLiteral("OR"));
}

TEST(RuleConditionStep, ShortValueTexts) {
    RuleConditionStepState step;
    // Day counts with a name of their own are shown by it, so 0 is today and 7 a week ago, while
    // 12 is written as a number. In the extension list the blank item is dropped, which leaves
    // five: three are shown and "+2" stands for the rest. A known size gets its label, other texts
    // stay as they are, and an empty or null value gives "...".
    const struct {
        const char *type;
        QVariant value;
        const char *shown;
    } cases[] = {
        {"mtime", "0", "今天"},         {"ctime", "7", "一周前"},    {"mtime", "12", "12 天前"},
        {"mtime", "2026-04-01", "2026-04-01"}, {"ext", "pdf,doc, ,xls,ppt,txt", "pdf, doc, xls +2"},
        {"ext", "pdf,doc", "pdf, doc"}, {"size", "1024", "1KB (碎片)"}, {"size", "10MB", "10MB"},
        {"name", "", "..."},            {"name", QVariant(), "..."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(step.formatDisplayValue(c.type, c.value), QString::fromUtf8(c.shown)) << c.type;
    }
    EXPECT_FALSE(RuleConditionStepState::hasOperatorStep("pathExclude"));
    EXPECT_EQ(RuleConditionStepState::operatorLabelKey("matches"), QStringLiteral("opRegex"));
    // An operator without a label key of its own is returned unchanged, so it still shows as
    // something.
    EXPECT_EQ(RuleConditionStepState::operatorLabelKey("odd"), QStringLiteral("odd"));
}

QVariantMap action(const QString &id, const QString &type, const QVariantMap &params = {}, const QString &label = {}) {
    return {{"id", id}, {"type", type}, {"label", label}, {"params", params}};
}

// The tests compare ids in order, since the place of an entry in the chain is what matters.
QStringList idsOf(const QVariantList &entries) {
    QStringList ids;
    for (const QVariant &entry : entries) {
        ids.append(entry.toMap().value("id").toString());
    }
    return ids;
}

// Works like ConditionHost: each reported chain is set back into the step at once, and the name
// from the latest deletion is kept for the test.
struct ActionHost {
    RuleActionStepState step;
    QString deletedName;

    explicit ActionHost(const QVariantList &entries) {
        step.setEntries(entries);
        QObject::connect(&step, &RuleActionStepState::entriesReported, [this](const QVariantList &e) { step.setEntries(e); });
        QObject::connect(&step, &RuleActionStepState::entryDeleted, [this](const QString &name) { deletedName = name; });
    }
};

// An ending action is one after which nothing further runs. terminalIndex gives the first of them
// and entries behind it are blocked.
TEST(RuleActionStep, NewEntriesGoBeforeTheEndOfTheChainTemplatesAfterIt) {
    ActionHost host({action("c", "copyFile"), action("d", "deleteFile")});
    // The delete at index 1 ends the chain, so the move is put in at 1 and pushes it to 2. A move
    // ends the chain too, so the terminal index stays 1 and the delete is now the blocked one.
    host.step.commitNewEntry(action("m", "moveFile"));
    EXPECT_EQ(idsOf(host.step.entries()), (QStringList{"c", "m", "d"}));
    EXPECT_EQ(host.step.terminalIndex(), 1);
    EXPECT_TRUE(host.step.isBlocked(2));
    EXPECT_TRUE(host.step.hasBlockedActions());

    // Template entries go to the very end, even behind the end of the chain, which gives 3 + 2 =
    // 5. The one that came without an id is given one, because entries are told apart by it.
    host.step.appendTemplateEntries({action("t1", "moveFile"), action("", "renameFile")});
    EXPECT_EQ(host.step.entries().size(), 5);
    EXPECT_FALSE(host.step.entries().last().toMap().value("id").toString().isEmpty());

    // Removes what stands behind the first ending action: the delete and both template entries go,
    // the copy and the move stay.
    host.step.cleanup();
    EXPECT_EQ(idsOf(host.step.entries()), (QStringList{"c", "m"}));

    ActionHost open({action("r", "renameFile")});
    open.step.commitNewEntry(action("", "compress"));
    EXPECT_EQ(open.step.entries().size(), 2);
    // -1 means that nothing ends the chain; the new entry then goes last.
    EXPECT_EQ(open.step.terminalIndex(), -1);
}

// Here the unzip ends the chain because its postAction is "delete". A new entry must therefore go
// before it, at index 0, where the archive still exists.
TEST(RuleActionStep, AnUnzipThatDeletesItsArchiveEndsTheChain) {
    ActionHost host({action("u", "unzip", {{"postAction", "delete"}}), action("r", "renameFile")});
    EXPECT_EQ(host.step.terminalIndex(), 0);
    EXPECT_TRUE(host.step.isBlocked(1));
    host.step.commitNewEntry(action("c", "copyFile"));
    EXPECT_EQ(idsOf(host.step.entries()), (QStringList{"c", "u", "r"}));
}

TEST(RuleActionStep, DeletionIsByIdAndUndoRestoresTheChainAsItWasRightAfter) {
    ActionHost host({action("a", "copyFile"), action("b", "moveFile"), action("c", "renameFile", {}, "重命名")});
    host.step.deleteEntry(1);
    EXPECT_EQ(idsOf(host.step.entries()), (QStringList{"a", "c"}));
    // The move has no label of its own, so the name shown is derived from its type.
    EXPECT_EQ(host.deletedName, QStringLiteral("移动到..."));
    host.step.commitNewEntry(action("n", "compress"));
    // Undo sets back the chain as it stood before the deletion. The entry "n", added in between,
    // is therefore gone as well.
    host.step.undoDeletion();
    EXPECT_EQ(idsOf(host.step.entries()), (QStringList{"a", "b", "c"}));

    host.step.deleteEntry(2);
    // A label set on the entry is used as it stands, ahead of a name derived from its type.
    EXPECT_EQ(host.deletedName, QStringLiteral("重命名"));
    host.step.deleteEntry(0);
    EXPECT_EQ(host.deletedName, QStringLiteral("动作类型"));
}

// Each summary is made from the params alone, as the entries carry no label. A missing param gives
// a placeholder or a default, such as ZIP for a compress entry without a format.
TEST(RuleActionStep, CardSummaries) {
    RuleActionStepState step;
    // A target and a sub path are joined by a slash, so "/data" and "{Year}" read "/data/{Year}".
    // Attributes marked "ignore" are left out, and when none remains the text says that nothing is
    // configured.
    const struct {
        QVariantMap entry;
        const char *summary;
    } cases[] = {
        {action("1", "moveFile", {{"target", "/data"}, {"subPath", "{Year}"}}), "移动到: /data/{Year}"},
        {action("2", "copyFile"), "复制到: 未指定"},
        {action("3", "renameFile"), "新文件名: [原文件名]"},
        {action("4", "unzip", {{"targetMode", "custom"}}), "解压到: 指定目录"},
        {action("5", "compress"), "压缩为: ZIP"},
        {action("6", "deleteFile", {{"mode", "permanent"}}), "删除方式: 彻底粉碎"},
        {action("7", "createDir", {{"basePath", "/w"}}), "新建: /w/未命名文件夹"},
        {action("8", "modifyFileAttributes", {{"readOnly", "add"}, {"hidden", "remove"}}), "修改: 只读:添加, 隐藏:移除"},
        {action("9", "modifyFileAttributes", {{"readOnly", "ignore"}}), "未配置属性修改"},
        {action("10", "rollback"), ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(step.summary(c.entry), QString::fromUtf8(c.summary));
    }
    EXPECT_EQ(step.labelFromType("unzip"), QStringLiteral("解压文件"));
    // A type the step does not know has an empty summary, and its own name serves as its label.
    EXPECT_EQ(step.labelFromType("rollback"), QStringLiteral("rollback"));
}

// A scope step whose reports are stored back, and the notices it showed.
struct ScopeHost {
    RuleScopeStepState step;
    QStringList notices;

    // setInputs takes all five values at once, so each handler passes the reported one along with
    // the four the step already holds. Changes of the wait and of the mode are not connected here,
    // so a test that needs them gives them through setInputs.
    ScopeHost() {
        QObject::connect(&step, &RuleScopeStepState::foldersReported, [this](const QVariantList &f) {
            step.setInputs(f, step.triggers(), step.debounceShown(), step.triggerMode(), step.scheduleConfig());
        });
        QObject::connect(&step, &RuleScopeStepState::triggersReported, [this](const QStringList &t) {
            step.setInputs(step.folders(), t, step.debounceShown(), step.triggerMode(), step.scheduleConfig());
        });
        QObject::connect(&step, &RuleScopeStepState::scheduleConfigReported, [this](const QVariantMap &m) {
            step.setInputs(step.folders(), step.triggers(), step.debounceShown(), step.triggerMode(), m);
        });
        QObject::connect(&step, &RuleScopeStepState::notice,
                         [this](const QString &title, const QString &content, const QVariantMap &arguments, const QString &) {
                             // A notice is flattened into title, content, folder count and file
                             // count. A count that was not sent leaves its place empty, which is
                             // why some expected texts end in "||".
                             notices.append(title + "|" + content + "|" + arguments.value("dirCount").toString() + "|" +
                                            arguments.value("fileCount").toString());
                         });
    }
};

TEST(RuleScopeStep, DropsAddFoldersAndExplainWhatTheyLeftOut) {
    test::TempFolder folder;
    const QString a = folder.mkdir("a");
    const QString b = folder.mkdir("b");
    QStringList files;
    for (const char *name : {"1.txt", "2.txt", "3.txt"}) {
        files.append(folder.write(name, "x"));
    }
    ScopeHost host;
    host.step.setDragging(true);
    // One folder comes as a file URL and the other as a plain path; both must be understood. The
    // counts in the notice are the 2 folders added and the 3 files left out.
    host.step.handleDroppedFiles(QStringList{QUrl::fromLocalFile(a).toString(), b} + files);
    EXPECT_FALSE(host.step.dragging());
    ASSERT_EQ(host.step.folders().size(), 2);
    EXPECT_EQ(host.step.folders().at(0).toMap(), (QVariantMap{{"path", a}, {"includeSubfolders", true}}));
    EXPECT_EQ(host.notices, QStringList{"partialAddSuccess|addedFoldersIgnoredFiles|2|3"});

    host.notices.clear();
    // Nothing can be added from this drop, since the folder is already listed and the other item
    // is a file. The message about files is chosen over the one about the known folder, which
    // appears when the folder is dropped alone.
    host.step.handleDroppedFiles({a, files.first()});
    EXPECT_EQ(host.notices, QStringList{"cannotAdd|onlyFolderSupported||"});
    host.notices.clear();
    host.step.handleDroppedFiles({b});
    EXPECT_EQ(host.notices, QStringList{"hint|folderAlreadyInList||"});
    EXPECT_EQ(host.step.folders().size(), 2);
}

TEST(RuleScopeStep, FolderRowsAndTheAddRow) {
    test::TempFolder folder;
    const QString a = folder.mkdir("a");
    ScopeHost host;
    host.step.handleCustomAdd(a);
    // The second add of the same folder and the add of a missing one both leave the list alone, so
    // one row remains.
    host.step.handleCustomAdd(a);
    host.step.addCommonDirectory(folder.file("missing"));
    EXPECT_EQ(host.step.folders().size(), 1);
    host.step.setIncludeSubfolders(0, false);
    EXPECT_EQ(host.step.folders().at(0).toMap(), (QVariantMap{{"path", a}, {"includeSubfolders", false}}));
    // A folder in the list cannot be added again from the quick row; removing it makes its entry
    // usable once more.
    EXPECT_FALSE(host.step.quickAddState(a).value("enabled").toBool());
    host.step.removeFolder(0);
    EXPECT_TRUE(host.step.folders().isEmpty());
    EXPECT_TRUE(host.step.quickAddState(a).value("enabled").toBool());

    // 40 characters still fit. The longer text has 41 and is cut to its first 15, three dots and
    // its last 20, 38 in all.
    const QString forty(40, u'x');
    EXPECT_EQ(RuleScopeStepState::truncatePath(forty), forty);
    const QString longer = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDE");
    EXPECT_EQ(RuleScopeStepState::truncatePath(longer), QStringLiteral("abcdefghijklmno...vwxyz0123456789ABCDE"));
}

// Writes a real user-dirs.dirs into the test's config folder. The expected paths follow from that
// file, from $HOME where the file names nothing, and from the folders that exist.
TEST(RuleScopeStep, QuickAddTakesTheDesktopFoldersOfUserDirsAndFoundChatFolders) {
    test::processServices();
    const QString home = QDir::homePath();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(config));
    ASSERT_TRUE(QDir().mkpath(home + "/Fetched"));
    ASSERT_TRUE(QDir().mkpath(home + "/Papers/WeChat Files"));
    QFile dirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    // Closed before the step is asked, so that the text is on disk when the file is read.
    dirs.close();
    ASSERT_TRUE(QDir().mkpath(home + "/Papers"));

    ScopeHost host;
    host.step.initCommonDirectories();
    const QVariantList entries = host.step.quickAddEntries();
    // Entries up to index 7 are read below, so a shorter list has to stop the test here.
    ASSERT_GE(entries.size(), 8);
    EXPECT_EQ(entries.at(0).toMap().value("path"), home + "/Fetched");
    EXPECT_EQ(entries.at(0).toMap().value("label"), QStringLiteral("presetDownloads"));
    EXPECT_EQ(entries.at(2).toMap().value("path"), home + "/Papers");
    // Pictures is named nowhere and missing: $HOME/Pictures stands, disabled.
    EXPECT_EQ(entries.at(3).toMap().value("path"), home + "/Pictures");
    EXPECT_FALSE(host.step.quickAddState(home + "/Pictures").value("exists").toBool());
    // Accepts an entry that has no path key as well as one whose path is empty.
    EXPECT_FALSE(entries.at(6).toMap().contains("path") && !entries.at(6).toMap().value("path").toString().isEmpty());
    // This folder is not named in the file. It is found below the documents folder, which the file
    // moved to Papers.
    EXPECT_EQ(entries.at(7).toMap().value("path"), home + "/Papers/WeChat Files");
    EXPECT_EQ(entries.at(7).toMap().value("label"), QStringLiteral("presetWeChat"));

    host.step.addCommonDirectory(home + "/Fetched");
    EXPECT_TRUE(host.step.quickAddState(home + "/Fetched").value("listed").toBool());
    EXPECT_FALSE(host.step.quickAddState(home + "/Fetched").value("enabled").toBool());
    // The home folder is not this test's alone, so the file is removed to keep later tests from
    // resolving their folders through it.
    QFile::remove(config + "/user-dirs.dirs");
}

// Pressing the one lit trigger has no effect; it can be switched off after another one is lit.
TEST(RuleScopeStep, TriggerChipsNeverAllGoOff) {
    ScopeHost host;
    host.step.setInputs({}, {"Create"}, 3, "event", {});
    host.step.pressTrigger("Create");
    EXPECT_EQ(host.step.triggers(), QStringList{"Create"});
    host.step.pressTrigger("Modify");
    host.step.pressTrigger("Create");
    EXPECT_EQ(host.step.triggers(), QStringList{"Modify"});
    // "Scheduled" counts as a lit trigger as well, so Create may be switched off beside it.
    host.step.setInputs({}, {"Create", "Scheduled"}, 3, "event", {});
    host.step.pressTrigger("Create");
    EXPECT_EQ(host.step.triggers(), QStringList{"Scheduled"});

    // The result is kept between the two bounds: 30 - 1 = 29 comes down to 10, 10 + 1 = 11 also
    // becomes 10, and 10 + 5 = 15 lies just on the lower bound.
    EXPECT_EQ(RuleScopeStepState::stepped(30, 1, 10, 1, false), 10);
    EXPECT_EQ(RuleScopeStepState::stepped(10, 1, 10, 1, true), 10);
    EXPECT_EQ(RuleScopeStepState::stepped(10, 15, 45, 5, true), 15);
}

TEST(RuleScopeStep, IntervalAndCalendarEditsAndTheirShownValues) {
    ScopeHost host;
    // 120 minutes divide into whole hours and are shown as 2 with the hours unit. The value 3 set
    // next is therefore read as hours and stored as 180 minutes.
    host.step.setInputs({}, {}, 3, "interval", {{"intervalMinutes", 120}});
    EXPECT_EQ(host.step.intervalView().value("value"), 2);
    EXPECT_TRUE(host.step.intervalView().value("hours").toBool());
    host.step.setIntervalValue(3);
    EXPECT_EQ(host.step.scheduleConfig(), (QVariantMap{{"type", "interval"}, {"intervalMinutes", 180}}));
    // Changing the unit brings the stored value into the new unit's range: 180 falls to 45, the
    // most in minutes, and 45 rises to 60, one full hour.
    host.step.chooseIntervalUnit(false);
    EXPECT_EQ(host.step.scheduleConfig().value("intervalMinutes"), 45);
    host.step.chooseIntervalUnit(true);
    EXPECT_EQ(host.step.scheduleConfig().value("intervalMinutes"), 60);

    // A cron text would win over every edit: an edit drops it.
    host.step.setInputs({}, {}, 3, "calendar", {{"cron", "0 9 * * *"}, {"period", "weekly"}, {"every", 10}});
    // The new period also sets every back from 10 to 1, since a count chosen for weeks need not
    // suit months.
    host.step.choosePeriod("monthly");
    EXPECT_EQ(host.step.scheduleConfig(),
              (QVariantMap{{"type", "calendar"}, {"period", "monthly"}, {"every", 1}}));
    // The view shows 11:30 for an empty map, so the user sees a time before one has been chosen.
    host.step.setInputs({}, {}, 3, "calendar", {});
    EXPECT_EQ(host.step.calendarView().value("hour"), 11);
    EXPECT_EQ(host.step.calendarView().value("minute"), 30);
    host.step.setTime(12, 30);
    EXPECT_EQ(host.step.scheduleConfig().value("time"), QStringLiteral("12:30"));
    host.step.setInputs({}, {}, 3, "calendar", {{"weekdays", QVariantList{1, 3}}});
    host.step.toggleWeekday(7);
    EXPECT_EQ(host.step.scheduleConfig().value("weekdays"), (QVariantList{1, 3, 7}));
    host.step.setInputs({}, {}, 3, "calendar", {{"weekdays", QVariantList{2}}});
    // The last chosen weekday cannot be switched off, as a weekly schedule without a day would
    // have no next run.
    host.step.toggleWeekday(2);
    EXPECT_EQ(host.step.scheduleConfig().value("weekdays"), QVariantList{2});
}

// completedMap writes the panel's defaults into the gaps of the map. nextTrigger is tested from a
// fixed moment, so the results do not depend on the day the test runs.
TEST(ScheduleEditing, TheSavedMapHoldsWhatThePanelShowsAndThePreviewIsTheSchedulers) {
    EXPECT_EQ(schedule_editing::completedMap("interval", {}), (QVariantMap{{"type", "interval"}, {"intervalMinutes", 60}}));
    // Given keys are kept, even intervalMinutes, which a calendar has no use for; period, time and
    // every are added. The weekdays are added for a weekly period, as the next check shows.
    EXPECT_EQ(schedule_editing::completedMap("calendar", {{"intervalMinutes", 30}}),
              (QVariantMap{{"type", "calendar"}, {"intervalMinutes", 30}, {"period", "daily"}, {"time", "11:30"}, {"every", 1}}));
    EXPECT_EQ(schedule_editing::completedMap("calendar", {{"period", "weekly"}}).value("weekdays"),
              (QVariantList{1, 2, 3, 4, 5}));
    EXPECT_TRUE(schedule_editing::completedMap("event", {}).isEmpty());

    const DateTime now = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));  // a Monday
    const auto shown = [&](const QString &mode, const QVariantMap &map) {
        // No next run becomes an invalid QDateTime, so each case can be compared without
        // unwrapping an optional first.
        const std::optional<DateTime> next = schedule_editing::nextTrigger(mode, map, now);
        return next ? next->toQDateTime() : QDateTime();
    };
    // An empty interval map counts as 60 minutes, so noon leads to 13:00.
    EXPECT_EQ(shown("interval", {}), QDateTime(QDate(2026, 3, 2), QTime(13, 0)));
    EXPECT_EQ(shown("calendar", {{"time", "18:00"}}), QDateTime(QDate(2026, 3, 2), QTime(18, 0)));
    // 08:00 has passed at noon, and with every second day the next run is on the 4th, not on the
    // 3rd. In the case before, 18:00 was still ahead and the run stayed on the same day.
    EXPECT_EQ(shown("calendar", {{"time", "08:00"}, {"every", 2}}).date(), QDate(2026, 3, 4));
    // Monday is the one chosen day and its 08:00 has passed, so the run moves a full week on, from
    // the 2nd to the 9th.
    EXPECT_EQ(shown("calendar", {{"period", "weekly"}, {"weekdays", QVariantList{1}}, {"time", "08:00"}}).date(),
              QDate(2026, 3, 9));
    EXPECT_FALSE(shown("event", {}).isValid());
}

} // namespace
