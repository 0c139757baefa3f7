// The preview predicts what the execution then does: for a table of rules and fixtures, the
// steps a preview shows (targets, conflict outcomes, names, where the chain ends) are the steps
// the run wrote to the run log, in order.
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "platform/zip_writer.h"
#include "support/file_tree.h"
#include "tool_service_fixture.h"

#include <QTemporaryDir>

namespace quillmarsh::test {
namespace {

// The common form of a previewed step and a logged one, so both sides can be compared directly. A
// step without a target, such as a delete, has an empty target string.
struct Step {
    QString type;
    QString source;
    QString target;

    friend bool operator==(const Step &, const Step &) = default;
    // GoogleTest finds this function by the argument's type and uses it to print steps readably
    // when a comparison fails.
    friend void PrintTo(const Step &step, std::ostream *out) {
        *out << step.type.toStdString() << ' ' << step.source.toStdString() << " -> " << step.target.toStdString();
    }
};

// Empty arguments leave the optional fields unset, so an action without a destination is different
// from one with an empty destination.
ActionItem action(ActionType type, const QString &destination = {}, ConflictResolution strategy = ConflictResolution::rename,
                  const QString &params = {}, const QString &renameTemplate = {}) {
    ActionItem item;
    item.type = type;
    if (!destination.isEmpty()) {
        item.destination = destination;
    }
    item.conflictStrategy = strategy;
    if (!params.isEmpty()) {
        item.params = params;
    }
    if (!renameTemplate.isEmpty()) {
        item.renameTemplate = renameTemplate;
    }
    return item;
}

// Null and other values that are not strings become an empty string, which lets optional fields be
// read without a check.
QString textOf(const ToolJson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

class PreviewMatchesExecution : public ToolServiceFixture {
protected:
    QString in = files.mkdir("in");
    QString out = files.mkdir("out");

    // Each rule gets a fresh uuid and watches only the "in" folder. The rule is returned because
    // tests that save several have to name one and delete it again.
    Rule saveRule(QList<ActionItem> actions) {
        Rule rule;
        rule.uuid = ToolService::_newUuid();
        rule.uid = uid;
        rule.name = QStringLiteral("chain");
        rule.sourceDirs = {in};
        rule.actions = std::move(actions);
        RuleRepository(db.store()).saveRule(rule);
        return rule;
    }

    // The steps the preview predicts a change for, as the run log would record them.
    static std::vector<Step> predicted(const ToolJson &preview) {
        std::vector<Step> steps;
        for (const ToolJson &step : preview["preview_steps"]) {
            // A step predicted as skipped writes no log when it runs, so it is left out here to
            // keep both lists comparable.
            if (!step["predicted_skip"].get<bool>()) {
                // A missing target_path falls back to null, which textOf turns into an empty
                // string.
                steps.push_back({textOf(step["action_type"]), textOf(step["source_path"]),
                                 textOf(step.value("target_path", ToolJson()))});
            }
        }
        return steps;
    }

    // The steps the run logged, in the order it wrote them.
    std::vector<Step> performed(const ToolJson &execution) {
        // The way from an execution to its steps is task id, audit, log ids, logs; the audit holds
        // the ids in the order in which they were written.
        const ToolJson task = awaitTask(tools.getTaskAudit(textOf(execution["task_id"])))["task"];
        QList<int64_t> ids;
        for (const ToolJson &id : task["operation_log_ids"]) {
            ids << id.get<int64_t>();
        }
        QList<OperationLog> logs = LogRepository(db.store()).getLogsByIds(ids, uid);
        // The repository's order is not relied on; the logs are put back into the audit's order.
        // With ids [7, 9] and logs returned as 9, 7, the result is 7, 9.
        std::sort(logs.begin(), logs.end(),
                  [&](const OperationLog &a, const OperationLog &b) { return ids.indexOf(a.id) < ids.indexOf(b.id); });
        std::vector<Step> steps;
        for (const OperationLog &log : logs) {
            EXPECT_TRUE(log.success) << log.errorMessage.value_or(QString()).toStdString();
            steps.push_back({enumName(log.actionType), log.sourcePath, log.targetPath.value_or(QString())});
        }
        return steps;
    }

    // Previews the file, runs it with every confirmation, and answers the predicted steps.
    std::vector<Step> previewThenRun(const QString &file, const std::vector<Step> &expected) {
        const ToolJson preview = awaitTask(tools.previewOperation(file, std::nullopt)).read();
        EXPECT_TRUE(preview["matched"].get<bool>());
        const ToolJson execution =
            awaitTask(tools.execute(file, std::nullopt, McpExecutionConfirmations::all()));
        EXPECT_TRUE(execution["success"].get<bool>()) << execution.dump();
        const std::vector<Step> steps = predicted(preview);
        EXPECT_EQ(steps, expected);
        // Together with the line before, this compares three lists: what the test expects, what
        // was predicted and what was logged.
        EXPECT_EQ(performed(execution), steps);
        return steps;
    }
};

TEST_F(PreviewMatchesExecution, CopyIntoATakenNameThenRenameWorksOnTheCopy) {
    writeTree(files.path(), {{"in/a.txt", file("new")}, {"out/a.txt", file("old")}});
    // The taken name makes the copy "a(1).txt". The rename then works on that copy, so {FileName}
    // is "a(1)" and the result is "a(1)_copy.txt".
    saveRule({action(ActionType::copyFile, out), action(ActionType::renameFile, {}, ConflictResolution::rename, {},
                                                        QStringLiteral("{FileName}_copy"))});
    previewThenRun(in + "/a.txt", {{"copyFile", in + "/a.txt", out + "/a(1).txt"},
                                   {"renameFile", out + "/a(1).txt", out + "/a(1)_copy.txt"}});
    // The whole tree is compared, so a leftover "a(1).txt" or a changed original would show up as
    // well.
    EXPECT_TRUE(treeIs(files.path(), {{"in/a.txt", file("new")},
                                      {"out/a.txt", file("old")},
                                      {"out/a(1)_copy.txt", file("new")}}));
}

// The copy a preview only plans does not exist yet: its names by date are the date of the file it
// comes from, which the copy and each rename keep.
TEST_F(PreviewMatchesExecution, RenamesByDateAfterACopyNameTheDateTheRunWrites) {
    const QString source = files.write("in/a.txt", "x");
    QFile written(source);
    ASSERT_TRUE(written.open(QIODevice::ReadWrite));
    // setFileTime needs the file to be open. The fixed date differs from the day of the test run,
    // so a name built from the current date would be noticed.
    ASSERT_TRUE(written.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(12, 0)), QFileDevice::FileModificationTime));
    written.close();
    const ActionItem byDate =
        action(ActionType::renameFile, {}, ConflictResolution::rename, {}, QStringLiteral("{FileName}_{Date}"));
    // The same rename twice: the first gives "a_20210304", the second takes that as {FileName} and
    // appends the date again.
    saveRule({action(ActionType::copyFile, out), byDate, byDate});
    previewThenRun(source, {{"copyFile", source, out + "/a.txt"},
                            {"renameFile", out + "/a.txt", out + "/a_20210304.txt"},
                            {"renameFile", out + "/a_20210304.txt", out + "/a_20210304_20210304.txt"}});
}

TEST_F(PreviewMatchesExecution, MoveOntoAnExistingFileUnderEachStrategyEndsTheChain) {
    struct Case {
        ConflictResolution strategy;
        const char *target;
        const char *warning;
    };
    // With "a.txt" and "a_V1.txt" taken, overwriting keeps the name, renaming gives "a(1).txt" and
    // versioning goes on to "a_V2.txt".
    for (const Case &c : {Case{ConflictResolution::overwrite, "a.txt", "execution will overwrite it."},
                          Case{ConflictResolution::rename, "a(1).txt", "execution will automatically rename."},
                          Case{ConflictResolution::version, "a_V2.txt", "execution will use smart version numbering."}}) {
        // Written anew in each round, because the previous round moved the source away and may
        // have replaced the old target.
        const QString source = files.write("in/a.txt", "new");
        files.write("out/a.txt", "old");
        files.write("out/a_V1.txt", "v1");
        const Rule rule = saveRule({action(ActionType::moveFile, out, c.strategy),
                                    action(ActionType::renameFile, {}, ConflictResolution::rename, {}, "never")});
        const ToolJson preview = awaitTask(tools.previewOperation(source, rule.uuid)).read();
        // Two actions are saved but one step is shown: the move ends the chain, so the rename to
        // "never" is neither predicted nor run.
        EXPECT_EQ(preview["preview_steps"].size(), 1u);
        EXPECT_EQ(textOf(preview["warnings"][0]), QStringLiteral("Target file exists; ") + c.warning);
        previewThenRun(source, {{"moveFile", source, out + '/' + c.target}});
        EXPECT_EQ(readFile(out + '/' + c.target), "new");
        // The next round runs without naming a rule, so this one must not be left to match the
        // file too.
        RuleRepository(db.store()).deleteRuleByUuid(rule.uuid, uid);
    }
}

TEST_F(PreviewMatchesExecution, MoveOntoAnExistingFileWithSkipIsAPredictedSkipAndChangesNothing) {
    const QString source = files.write("in/a.txt", "new");
    files.write("out/a.txt", "old");
    // The delete behind the skipped move must not be reached, otherwise the source file would be
    // lost.
    saveRule({action(ActionType::moveFile, out, ConflictResolution::skip),
              action(ActionType::deleteFile)});
    const ToolJson preview = awaitTask(tools.previewOperation(source, std::nullopt)).read();
    ASSERT_EQ(preview["preview_steps"].size(), 1u);
    // The skip is still shown, with the target it would have had, although predicted() drops it
    // and the run logs nothing.
    EXPECT_TRUE(preview["preview_steps"][0]["predicted_skip"].get<bool>());
    EXPECT_EQ(textOf(preview["preview_steps"][0]["target_path"]), out + "/a.txt");
    // An empty list is expected from both sides, and the execution still reports success.
    previewThenRun(source, {});
    EXPECT_TRUE(treeIs(files.path(), {{"in/a.txt", file("new")}, {"out/a.txt", file("old")}}));
}

TEST_F(PreviewMatchesExecution, CompressNextToExistingArchivesTakesTheNextFreeName) {
    writeTree(files.path(), {{"in/a.txt", file("text")}, {"in/a.zip", file()}, {"in/a(1).zip", file()}});
    // Without a destination the archive is placed next to its source. "a.zip" and "a(1).zip" are
    // taken, so the next free name is "a(2).zip".
    saveRule({action(ActionType::compress)});
    const ToolJson preview = awaitTask(tools.previewOperation(in + "/a.txt", std::nullopt)).read();
    EXPECT_EQ(textOf(preview["warnings"][0]),
              "A file with the same name exists at the target; it will be auto-renamed to a(2).zip.");
    previewThenRun(in + "/a.txt", {{"compress", in + "/a.txt", in + "/a(2).zip"}});
}

TEST_F(PreviewMatchesExecution, UnzipKeepingTheArchiveLeavesItForTheDeleteThatFollows) {
    // Written outside "in", so the comparison of that folder at the end does not see it.
    const QString inner = files.write("inner.txt", "inside");
    {
        // The block ends the writer's life before the rule runs, so the archive is complete by
        // then.
        platform::ZipWriter writer(in + "/pack.zip");
        writer.addFile(inner, QStringLiteral("inner.txt"));
        writer.close();
    }
    saveRule({action(ActionType::unzip), action(ActionType::deleteFile)});
    // The archive is unpacked into a folder with its own base name. The delete still works on the
    // archive, not on the unpacked folder, and has no target.
    previewThenRun(in + "/pack.zip",
                   {{"unzip", in + "/pack.zip", in + "/pack"}, {"deleteFile", in + "/pack.zip", QString()}});
    EXPECT_TRUE(treeIs(in, {{"pack/inner.txt", file("inside")}}));
}

TEST_F(PreviewMatchesExecution, RenameByRegexCaseAndPlaceholdersIsNamedAsTheEngineNamesIt) {
    // Takes the counter 001. Its capital R differs from the lower-case result, and the counter
    // moves on to 002 all the same.
    files.write("in/Report_2023-001.txt");
    const QString source = files.write("in/Report  2023.txt", "r");
    // The regex turns the run of two spaces into one underscore and the case rule lowers the rest:
    // "Report  2023" becomes "report_2023", then "-002" is appended from the counter.
    saveRule({action(ActionType::renameFile, {}, ConflictResolution::rename,
                     R"({"regex":"\\s+","regexReplace":"_","case":"lower"})", "{FileName}-{Counter}")});
    previewThenRun(source, {{"renameFile", source, in + "/report_2023-002.txt"}});
}

TEST_F(PreviewMatchesExecution, SubPathsArePredictedAndForbiddenOnesRefusedBeforeAnythingRuns) {
    const QString source = files.write("in/a.txt", "a");
    const Rule rule = saveRule({action(ActionType::moveFile, out, ConflictResolution::rename,
                                       R"({"subPath":"sorted/{Extension}"})")});
    // The placeholder in the sub path is filled with the extension without its dot, so the file
    // lands in "sorted/txt" below the destination.
    previewThenRun(source, {{"moveFile", source, out + "/sorted/txt/a.txt"}});
    RuleRepository(db.store()).deleteRuleByUuid(rule.uuid, uid);

    const QString again = files.write("in/b.txt", "b");
    // One path climbs out of the destination and one is absolute. Preview and execution must
    // refuse each with the same message.
    for (const char *subPath : {"../x", "/abs"}) {
        const Rule refused = saveRule({action(ActionType::moveFile, out, ConflictResolution::rename,
                                              QStringLiteral(R"({"subPath":"%1"})").arg(subPath))});
        const QString message = QLatin1String(subPath).startsWith(u'/')
                                    ? "subPath cannot be an absolute path."
                                    : "subPath cannot contain parent directory navigation.";
        EXPECT_EQ(refusalOf(tools.previewOperation(again, refused.uuid)), "400 Err_InvalidPath " + message);
        EXPECT_EQ(refusalOf(tools.execute(again, refused.uuid, McpExecutionConfirmations::all())),
                  "400 Err_InvalidPath " + message);
        RuleRepository(db.store()).deleteRuleByUuid(refused.uuid, uid);
    }
    // The file is still in place after two refused executions, so the path is checked before the
    // move starts.
    EXPECT_TRUE(QFileInfo::exists(again));
}

TEST_F(PreviewMatchesExecution, AMoveToAnotherVolumeNeedsItsFlagAndIsCarriedOut) {
    // On Linux /dev/shm is normally a memory file system of its own, so a move there from the test
    // folder crosses volumes. The test needs it to exist and be writable.
    QTemporaryDir shm(QStringLiteral("/dev/shm/quillmarsh-test-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    const QString source = files.write("in/a.txt", "far");
    saveRule({action(ActionType::moveFile, shm.path())});
    const ToolJson preview = awaitTask(tools.previewOperation(source, std::nullopt)).read();
    EXPECT_TRUE(preview["preview_steps"][0]["is_cross_volume"].get<bool>());
    // The preview is given no confirmations, so it reports the step as not allowed and names the
    // flag it needs. The run below passes with every confirmation given.
    EXPECT_FALSE(preview["allowed"].get<bool>());
    EXPECT_EQ(preview["policy"]["required_flags"], ToolJson::parse(R"(["allow_cross_volume"])"));
    previewThenRun(source, {{"moveFile", source, shm.path() + "/a.txt"}});
    EXPECT_EQ(readFile(shm.path() + "/a.txt"), "far");
}

TEST_F(PreviewMatchesExecution, RenameThenPermanentDeleteShowsBothStepsAndNeedsBothFlags) {
    const QString source = files.write("in/a.txt");
    // Only the permanent mode is asked for here; the flags below show that it needs a confirmation
    // beyond the one for destructive steps.
    saveRule({action(ActionType::renameFile, {}, ConflictResolution::rename, {}, "b"),
              action(ActionType::deleteFile, {}, ConflictResolution::rename, R"({"mode":"permanent"})")});
    const ToolJson preview = awaitTask(tools.previewOperation(source, std::nullopt)).read();
    ASSERT_EQ(preview["preview_steps"].size(), 2u);
    // The second step starts from the name the first one would give. The template "b" replaces
    // only the base name, so the extension stays and the path ends in "b.txt".
    EXPECT_EQ(textOf(preview["preview_steps"][1]["source_path"]), in + "/b.txt");
    // JSON arrays compare in order, so the order of the two flags is fixed as well. This test
    // stops at the preview and deletes nothing.
    EXPECT_EQ(preview["policy"]["required_flags"],
              ToolJson::parse(R"(["allow_destructive","allow_permanent_delete"])"));
}

} // namespace
} // namespace quillmarsh::test
