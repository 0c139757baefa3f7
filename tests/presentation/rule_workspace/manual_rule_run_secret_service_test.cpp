// Run now of a listed rule: the engine over real folders, dialogs answered by the test.
#include "presentation/rule_workspace/execution_rules_view_state.h"

#include "presentation/rule_workspace/workspace_fixture.h"
#include "support/file_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quillmarsh;

namespace {

// Sets only the type and the destination; the other fields keep their defaults.
ActionItem transfer(ActionType type, const QString &destination) {
    ActionItem action;
    action.type = type;
    action.destination = destination;
    return action;
}

class ManualRuleRunTest : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        // The tests find dialogs by their Chinese titles, so the language is fixed before anything
        // runs.
        state.setLanguage("zh");
        state.setRuleViewModel(rules.get());
        state.setUserViewModel(user.get());
    }

    // Runs the rule and waits for its result dialog.
    QVariantMap run(const Rule &rule) {
        // The run asks for confirmation on its way, so a test has to fill the witness's answers
        // before it calls this.
        test::awaitTask(state.runNow(rule.uuid));
        EXPECT_TRUE(test::waitUntil([&] { return witness.dialogTitled("执行完成").has_value(); }));
        // If the dialog never comes, the wait above records a failure and the empty map lets the
        // caller's lookups return defaults.
        return witness.dialogTitled("执行完成").value_or(QVariantMap());
    }

    // Declared before the witness, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    ExecutionRulesViewState state;
    test::ListWitness witness{state};
};

TEST_F(ManualRuleRunTest, IncompleteRuleShowsTheBarWithItsStepAndRunsNothing) {
    Rule rule = storedRule("incomplete", true, 0);
    // The stored rule is otherwise usable, so the missing conditions alone cause the notice. It is
    // stored again because the run looks the rule up by its uuid.
    rule.conditions.clear();
    store(rule);
    test::awaitTask(state.runNow(rule.uuid));
    ASSERT_EQ(witness.notices.size(), 1u);
    EXPECT_EQ(witness.notices[0].title, "未完成的配置");
    EXPECT_EQ(witness.notices[0].content, "触发条件不能为空");
    // The notice carries the step to open and the rule's uuid, so that its action can lead to the
    // right place in the editor.
    EXPECT_EQ(witness.notices[0].action.value("step").toInt(), 1);
    EXPECT_EQ(witness.notices[0].action.value("uuid").toString(), rule.uuid);
    // The check comes before any question: neither a cycle warning nor the confirmation is shown.
    EXPECT_TRUE(witness.dialogs.empty());
}

TEST_F(ManualRuleRunTest, EachRiskyFolderAsksOnceAndCancellingTheSecondStopsTheRun) {
    Rule rule = storedRule("cyclic", true, 0);
    const QString second = folder.mkdir("second");
    rule.sourceDirs.append(second);
    // A plain text prefix: "<first>2" counts as inside the first folder.
    rule.actions = {transfer(ActionType::copyFile, rule.sourceDirs.first().toUpper() + "2"),
                    transfer(ActionType::moveFile, second + "/sorted")};
    // The copy's destination is also in upper case, so the comparison with the first folder has to
    // ignore case. The move's destination lies inside the second folder, which gives one risk for
    // each folder.
    store(rule);
    const QString file = folder.write("second/a.txt", "a");
    // Accepts the first warning and refuses the second. Exactly two dialogs then means that the
    // confirmation of the run itself was never reached.
    witness.answers = {true, false};
    test::awaitTask(state.runNow(rule.uuid));
    ASSERT_EQ(witness.dialogs.size(), 2u);
    EXPECT_EQ(witness.dialogs[0].value("title").toString(), "检测到循环风险");
    EXPECT_EQ(witness.dialogs[1].value("lines").toStringList(),
              (QStringList{"监控: " + second, "目标目录: " + second + "/sorted"}));
    // The file lies in the second folder and would have been moved, so its presence shows that
    // nothing ran.
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(ManualRuleRunTest, ContinuingACycleCopiesEachFileOnceAndTheConfirmationNamesTheFolders) {
    Rule rule = storedRule("copyInside", true, 0);
    const QString source = rule.sourceDirs.first();
    rule.actions = {transfer(ActionType::copyFile, source + "/sorted")};
    store(rule);
    test::writeTree(source, {{"x.txt", test::file("x")}, {"y.txt", test::file("y")}});
    // The first answer accepts the cycle warning, the second the confirmation of the run.
    witness.answers = {true, true};
    const QVariantMap result = run(rule);
    // The copies land inside the watched folder. A count of 2 shows that they were not picked up
    // as new files in the same run.
    EXPECT_EQ(result.value("successText").toString(), "成功执行: 2 个文件");
    EXPECT_TRUE(test::treeIs(source, {{"x.txt", test::file("x")}, {"y.txt", test::file("y")}, {"sorted/x.txt", test::file("x")}, {"sorted/y.txt", test::file("y")}}));
    const QVariantMap confirmation = witness.dialogTitled("确认执行").value();
    EXPECT_EQ(confirmation.value("folders").toStringList(), rule.sourceDirs);
    EXPECT_EQ(confirmation.value("content").toString(), "将对以下目录中的文件执行规则「copyInside」:");
}

TEST_F(ManualRuleRunTest, FiltersSubfolderSettingsCountsAndTheLogLine) {
    Rule rule = storedRule("sorter", true, 0);
    const QString top = rule.sourceDirs.first();
    const QString deep = folder.mkdir("deep");
    rule.sourceDirs.append(deep);
    // Only the first folder has an entry, which switches its subfolders off. The second has none,
    // and its subfolders are searched.
    rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":false}])").arg(top);
    store(rule);
    // In this folder a.txt matches and d.pdf is scanned without matching. sub/b.txt is out of
    // reach, and the "~$" file, the .tmp file and desktop.ini are left out even of the scanned
    // count.
    test::writeTree(top, {{"a.txt", test::file("a")}, {"sub/b.txt", test::file("b")}, {"~$report.txt", test::file("o")}, {"c.tmp", test::file("t")},
                          {"desktop.ini", test::file("d")}, {"d.pdf", test::file("p")}});
    test::writeTree(deep, {{"sub/e.txt", test::file("e")}});
    witness.answers = {true};
    const QVariantMap result = run(rule);
    // The two are a.txt of the first folder and sub/e.txt of the second.
    EXPECT_EQ(result.value("succeeded").toInt(), 2);
    EXPECT_EQ(result.value("failed").toInt(), 0);
    EXPECT_FALSE(result.contains("noMatchText"));
    EXPECT_TRUE(QFileInfo::exists(top + "/sub/b.txt"));
    EXPECT_FALSE(QFileInfo::exists(deep + "/sub/e.txt"));
    // Scanned 3 is a.txt, d.pdf and e.txt; matched 2 leaves out the PDF. The line may reach the
    // log after the dialog, hence the wait.
    EXPECT_TRUE(test::waitUntil(
        [&] { return logText().contains("规则执行完成: sorter | 扫描文件: 3, 匹配: 2, 成功: 2, 失败: 0"); }));
    EXPECT_TRUE(logText().contains("用户点击运行规则: sorter (UUID: " + rule.uuid + ")"));
}

TEST_F(ManualRuleRunTest, FailuresGiveFiveLinesAndNonMatchesCountForNothing) {
    // The destination is an existing plain file, so no file can be moved into it and every
    // matching file fails.
    const QString blocked = folder.write("not-a-folder", "x");
    Rule rule = storedRule("failing", true, 0, {transfer(ActionType::moveFile, blocked)});
    store(rule);
    for (int i = 1; i <= 7; ++i) {
        folder.write(QStringLiteral("in-failing/f%1.txt").arg(i), "f");
    }
    // Does not match the rule, so it must not raise the failure count from 7 to 8.
    folder.write("in-failing/other.pdf", "p");
    witness.answers = {true};
    const QVariantMap result = run(rule);
    EXPECT_EQ(result.value("failed").toInt(), 7);
    EXPECT_EQ(result.value("failedText").toString(), "失败: 7");
    const QStringList lines = result.value("failureLines").toStringList();
    // The count names all 7 failures, but the list of lines stops at 5.
    ASSERT_EQ(lines.size(), 5);
    // Only the first letter is checked, because the test does not rely on the order in which the
    // files are handled.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("f"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(": 执行失败: ")) << lines[0].toStdString();

    Rule none = storedRule("nothing", true, 1);
    store(none);
    folder.write("in-nothing/a.pdf", "p");
    witness.answers = {true};
    // Looks at the last dialog instead of using run(), whose wait would already be satisfied by
    // the result dialog of the failing rule.
    const QVariantMap empty = [&] {
        test::awaitTask(state.runNow(none.uuid));
        EXPECT_TRUE(test::waitUntil([&] { return witness.dialogs.back().value("title") == "执行完成"; }));
        return witness.dialogs.back();
    }();
    EXPECT_EQ(empty.value("successText").toString(), "成功执行: 0 个文件");
    EXPECT_EQ(empty.value("noMatchText").toString(), "没有匹配的文件");
}

TEST_F(ManualRuleRunTest, AFolderThatCannotBeListedEndsTheRunWithOneLineAndKeepsWhatWasDone) {
    Rule rule = storedRule("broken", true, 0);
    // A proper folder at first, so that the rule passes the checks made before the confirmation.
    const QString later = folder.mkdir("later");
    rule.sourceDirs.append(later);
    store(rule);
    folder.write("in-broken/a.txt", "a");
    // After the checks, the second folder becomes a link to itself.
    witness.onDialog = [&](const QVariantMap &request) {
        if (request.value("title") == "确认执行") {
            // The folder has to go first, since a link cannot be created where something already
            // exists. The link then points to itself and can never be resolved.
            QDir(later).removeRecursively();
            QFile::link(later, later);
        }
    };
    witness.answers = {true};
    const QVariantMap result = run(rule);
    // The file of the first folder was done before the second folder failed, and it stays counted.
    EXPECT_EQ(result.value("succeeded").toInt(), 1);
    EXPECT_EQ(result.value("failed").toInt(), 1);
    const QStringList lines = result.value("failureLines").toStringList();
    ASSERT_EQ(lines.size(), 1);
    // The line starts with the prefix for the run as a whole and not with a file name, as no
    // single file failed.
    EXPECT_TRUE(lines[0].startsWith("整体异常: ")) << lines[0].toStdString();
    // The completion line belongs to runs that reach their end; this one shows its result dialog
    // without it.
    EXPECT_FALSE(logText().contains("规则执行完成: broken"));
}

} // namespace
