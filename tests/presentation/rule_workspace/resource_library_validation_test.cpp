// Validity of listed library items, over real folders.
#include "presentation/rule_workspace/resource_library_validation_service.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

const ValidationStatus valid = ValidationStatus::valid;
const ValidationStatus invalid = ValidationStatus::invalid;

// A destination or params left out stays nullopt, which the validation tells apart from a blank
// text: a copy to " " passes, a copy without a destination does not.
ActionItem actionOf(ActionType type, std::optional<QString> destination = std::nullopt,
                    std::optional<QString> params = std::nullopt) {
    ActionItem action;
    action.type = type;
    action.destination = std::move(destination);
    action.params = std::move(params);
    return action;
}

class ResourceLibraryValidationTest : public ::testing::Test {
protected:
    // A rule that is valid as it stands. Each case changes it in one respect, so a different
    // verdict can only come from that change.
    Rule completeRule() {
        Rule rule;
        rule.name = "Sort";
        // The folder is really created, because the paths in the metadata are checked on disk.
        rule.sourceDirsMeta = QStringLiteral(R"([{"path":"%1","includeSubfolders":true}])").arg(folder.mkdir("in"));
        // A default condition is enough here: the complete rule passes with it.
        rule.conditions = {ConditionItem{}};
        rule.actions = {actionOf(ActionType::moveFile, "/x")};
        return rule;
    }

    const ResourceLibraryValidationService &service = ResourceLibraryValidationService::instance();
    test::TempFolder folder;
};

} // namespace

TEST_F(ResourceLibraryValidationTest, AutomaticRulesFollowTheirMetadataConditionsAndActions) {
    struct Case {
        const char *what;
        std::function<void(Rule &)> change;
        ValidationStatus expected;
    };
    // Only names a path in the temporary folder; nothing is created there.
    const QString missing = folder.file("gone");
    // Absent metadata fails, while an empty list or an element without a path passes. A
    // destination may be blank but not absent, and creating a folder needs a base path that is
    // text, even a blank one.
    const QList<Case> cases{
        {"complete", [](Rule &) {}, valid},
        {"empty folder list", [](Rule &r) { r.sourceDirsMeta = "[]"; }, valid},
        {"no metadata though folders listed",
         [&](Rule &r) {
             // The folder listed here exists, yet the rule fails: the plain list does not stand in
             // for the metadata.
             r.sourceDirsMeta = std::nullopt;
             r.sourceDirs = {folder.path()};
         },
         invalid},
        {"one missing folder",
         [&](Rule &r) {
             // The first folder exists, so the second alone makes the rule invalid: one missing
             // folder is enough.
             r.sourceDirsMeta = QStringLiteral(R"([{"path":"%1"},{"path":"%2"}])").arg(folder.path(), missing);
         },
         invalid},
        {"element without path passes", [](Rule &r) { r.sourceDirsMeta = R"([{"includeSubfolders":false}])"; }, valid},
        {"element that is no object", [](Rule &r) { r.sourceDirsMeta = R"([1])"; }, invalid},
        {"path that is no text", [](Rule &r) { r.sourceDirsMeta = R"([{"path":3}])"; }, invalid},
        {"metadata not JSON", [](Rule &r) { r.sourceDirsMeta = "[{"; }, invalid},
        {"no name", [](Rule &r) { r.name.clear(); }, invalid},
        {"no conditions", [](Rule &r) { r.conditions.clear(); }, invalid},
        {"no actions", [](Rule &r) { r.actions.clear(); }, invalid},
        {"copy to a blank", [](Rule &r) { r.actions = {actionOf(ActionType::copyFile, " ")}; }, valid},
        {"copy without destination", [](Rule &r) { r.actions = {actionOf(ActionType::copyFile)}; }, invalid},
        {"rename without template", [](Rule &r) { r.actions = {actionOf(ActionType::renameFile)}; }, invalid},
        {"create folder with base path",
         [](Rule &r) { r.actions = {actionOf(ActionType::createDir, {}, R"({"basePath":" "})")}; }, valid},
        {"create folder with numeric base path",
         [](Rule &r) { r.actions = {actionOf(ActionType::createDir, {}, R"({"basePath":3})")}; }, invalid},
        {"create folder with params not JSON",
         [](Rule &r) { r.actions = {actionOf(ActionType::createDir, {}, "basePath=/x")}; }, invalid},
        {"delete, unzip, compress, attributes",
         [](Rule &r) {
             // These four types carry neither destination nor params and still pass.
             r.actions = {actionOf(ActionType::deleteFile), actionOf(ActionType::unzip),
                          actionOf(ActionType::compress), actionOf(ActionType::modifyFileAttributes)};
         },
         valid},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so no change carries over into the next one.
        Rule rule = completeRule();
        c.change(rule);
        EXPECT_EQ(service.validateExecutionRule(rule), c.expected) << c.what;
    }
}

TEST_F(ResourceLibraryValidationTest, TemplatesFoldersAndProtectionRules) {
    Rule condition;
    condition.name = "Pdf";
    // The stored text itself matters: "[ ]" passes while "[]" fails, although both parse to an
    // empty array.
    for (const auto &[tree, expected] : QList<std::pair<std::optional<QString>, ValidationStatus>>{
             {"[ ]", valid}, {"[]", invalid}, {"", invalid}, {" [1]", invalid}, {std::nullopt, invalid}}) {
        condition.conditionsJson = tree;
        EXPECT_EQ(service.validateConditionTemplateSync(condition), expected) << tree.value_or("<none>").toStdString();
    }

    Rule actions;
    actions.name = "Move";
    // A name alone is not enough; without any action the template is invalid.
    EXPECT_EQ(service.validateActionTemplateSync(actions), invalid);
    actions.actions = {actionOf(ActionType::moveFile, "/x")};
    EXPECT_EQ(service.validateActionTemplateSync(actions), valid);
    // The params are proper JSON but hold no base path. The move before it is still valid, so one
    // incomplete action spoils the whole template.
    actions.actions.append(actionOf(ActionType::createDir, {}, R"({"folderName":"a"})"));
    EXPECT_EQ(service.validateActionTemplateSync(actions), invalid);

    EXPECT_EQ(service.validateCommonDir(folder.path()), valid);
    // The path exists but is a file, and a common folder has to be a folder.
    EXPECT_EQ(service.validateCommonDir(folder.write("file.txt")), invalid);
    EXPECT_EQ(service.validateCommonDir(folder.file("gone")), invalid);

    Rule guard;
    guard.target = folder.file("gone");
    // A rule of the system level passes although its target is missing; the same target fails once
    // the level is user.
    guard.watchdogLevel = WatchdogLevel::system;
    EXPECT_EQ(service.validateWatchdogRule(guard), valid);
    guard.watchdogLevel = WatchdogLevel::user;
    EXPECT_EQ(service.validateWatchdogRule(guard), invalid);
    // Blanks around the path, repeated closing slashes and a "/./" at the end are tolerated, as
    // all three forms still lead to the existing folder.
    for (const QString &typed : {"  " + folder.path() + "/ ", folder.path() + "//", folder.path() + "/./"}) {
        guard.target = typed;
        EXPECT_EQ(service.validateWatchdogRule(guard), valid) << typed.toStdString();
    }
    // The type is still the default here, and a blank target fails. The same blank passes once the
    // type is file, while a wholly empty target fails for that type too.
    guard.target = "   ";
    EXPECT_EQ(service.validateWatchdogRule(guard), invalid);
    guard.watchdogType = WatchdogType::file;
    EXPECT_EQ(service.validateWatchdogRule(guard), valid);
    guard.target = "";
    EXPECT_EQ(service.validateWatchdogRule(guard), invalid);

    // The message opens with the item's name as passed in, followed by the text for the status.
    EXPECT_EQ(ResourceLibraryValidationService::getStatusMessage(invalid, "Photos"),
              "Photos 配置不完整，需要编辑完善后才能使用");
    EXPECT_EQ(ResourceLibraryValidationService::getStatusMessage(valid, "Photos"), "Photos 配置完整，可以直接使用");
}
