/*
 * Exercises the tool calls that maintain a user's library: condition templates, action templates,
 * file type groups, common folders and watchdog rules. A test awaits a call and compares the JSON
 * it answers, or hands the call to refusalOf, which gives a refusal as one line of status, code
 * and message. Rows that belong to someone else or to the system are put into the store directly,
 * and the tools are then run against them. Watchdog changes are also followed through two other
 * channels: the loaded protection check, and the events collected in published. Steps within a
 * test build on each other, so their order matters.
 */
#include "tool_service_fixture.h"

#include "data/repositories/library_repository.h"

#include <QThread>

using namespace quillmarsh;

namespace {

class LibraryToolOperationsTest : public test::ToolServiceFixture {
protected:
    // Needs a successful envelope: get<std::string>() throws if data.uuid is not a string.
    QString uuidOf(const ToolJson &envelope) {
        return QString::fromStdString(envelope["data"]["uuid"].get<std::string>());
    }

    // A library item of another user, stored directly.
    Rule foreignItem(RuleKind kind) {
        Rule item;
        item.kind = kind;
        // The kind is part of the uuid, so a foreign template and a foreign group can sit in the
        // same store without clashing.
        item.uuid = "foreign-" + enumName(kind) + uid;
        item.uid = "someone-else";
        item.name = "theirs";
        item.target = "/theirs";
        db.store().write([&] { db.store().rules().put(item); });
        // Returned after the put, because callers go on to use its uuid and its id for lookups.
        return item;
    }
};

} // namespace

TEST_F(LibraryToolOperationsTest, ConditionTemplatesKeepTheirTreeTextAndLogic) {
    // The description is left out here and reads back below as an empty string, not as null.
    const ToolJson created =
        test::awaitTask(tools.createConditionTemplate(R"([{"type":"ext"}])", std::nullopt, "and", "Docs"));
    EXPECT_EQ(created["status"], "created");
    EXPECT_EQ(created["message"], "Condition template \"Docs\" created.");
    const QString uuid = uuidOf(created);
    // Comparing the dumped text fixes the order of the keys and the absence of further ones, not
    // just the values.
    EXPECT_EQ(created["data"].dump(), QString(R"({"uuid":"%1","name":"Docs"})").arg(uuid).toStdString());

    // Only the name is set. The unset fields must leave the stored values alone, which the
    // unchanged conditions_json below confirms.
    ConditionTemplateUpdate rename;
    rename.uuid = uuid;
    rename.name = "Papers";
    EXPECT_EQ(test::awaitTask(tools.updateConditionTemplate(rename))["message"],
              "Condition template \"Papers\" updated.");
    const ToolJson shown = test::awaitTask(tools.getConditionTemplate(uuid))["data"];
    EXPECT_EQ(shown["name"], "Papers");
    EXPECT_EQ(shown["logic"], "OR");
    EXPECT_EQ(shown["description"], "");
    // The conditions come back as the text that was passed in, a JSON string inside the answer and
    // not a parsed array.
    EXPECT_EQ(shown["conditions_json"], R"([{"type":"ext"}])");
    EXPECT_FALSE(QString::fromStdString(shown["created_at"]).endsWith('Z'));

    const ToolJson list = test::awaitTask(tools.listConditionTemplates())["data"]["templates"];
    ASSERT_EQ(list.size(), 1u);
    // Entries of the list are shorter than the single view: created_at appears only in the latter.
    EXPECT_FALSE(list[0].contains("created_at"));

    // The refused delete must leave the template in place, otherwise the confirmed one after it
    // would answer 404.
    EXPECT_EQ(refusalOf(tools.deleteConditionTemplate(uuid, {})),
              "403 DELETE_CONFIRM_REQUIRED Delete requires --confirm");
    const ToolJson deleted = test::awaitTask(tools.deleteConditionTemplate(uuid, confirmed()));
    EXPECT_EQ(deleted["message"], "Condition template \"Papers\" deleted.");
    EXPECT_EQ(deleted["data"]["uuid"], uuid.toStdString());
    // Reading and deleting again give the same refusal, so a repeated delete is an error and not a
    // silent success.
    const QString gone = "404 Err_TemplateNotFound Condition template not found.";
    EXPECT_EQ(refusalOf(tools.getConditionTemplate(uuid)), gone);
    EXPECT_EQ(refusalOf(tools.deleteConditionTemplate(uuid, confirmed())), gone);
    // Creating, renaming and deleting a condition template announces nothing, unlike the watchdog
    // rule changes further down.
    EXPECT_TRUE(published.empty());
}

TEST_F(LibraryToolOperationsTest, ActionTemplatesAndFileTypeGroupsOfTheUserOnly) {
    const ToolJson created = test::awaitTask(tools.createActionTemplate(
        ToolJson::parse(R"([{"type":"copy","destination":"/b"}])"), "backup", "Backup"));
    const QString action = uuidOf(created);
    const ToolJson shown = test::awaitTask(tools.getActionTemplate(action))["data"];
    // The summary is derived from the action: type "copy" with destination "/b" gives "Copy to:
    // /b".
    EXPECT_EQ(shown["actions"][0]["summary"], "Copy to: /b");
    EXPECT_EQ(shown["description"], "backup");
    // An unknown type refuses the whole call before anything is stored; the list that follows
    // still holds one template.
    EXPECT_EQ(refusalOf(tools.createActionTemplate(ToolJson::parse(R"([{"type":"cp"}])"), std::nullopt, "x")),
              "400 INVALID_PARAMETER Unknown action type: cp");
    EXPECT_EQ(test::awaitTask(tools.listActionTemplates())["data"]["templates"].size(), 1u);
    // The two nullopt arguments leave description and name as they were, so the message still says
    // "Backup".
    const ToolJson updated = test::awaitTask(tools.updateActionTemplate(
        action, ToolJson::parse(R"([{"type":"delete"}])"), std::nullopt, std::nullopt));
    EXPECT_EQ(updated["message"], "Action template \"Backup\" updated.");
    // The short spelling "delete" was accepted on input, while the answer gives the type's own
    // name, "deleteFile".
    EXPECT_EQ(test::awaitTask(tools.getActionTemplate(action))["data"]["actions"][0]["type"], "deleteFile");

    const ToolJson group = test::awaitTask(tools.createFileTypeGroup({"jpg", "png"}, "Pictures"));
    EXPECT_EQ(group["data"]["extensions"].dump(), R"(["jpg","png"])");
    const QString groupUuid = uuidOf(group);
    // The given extensions replace the old ones and are not merged: jpg and png are gone, gif is
    // left.
    EXPECT_EQ(test::awaitTask(tools.updateFileTypeGroup(groupUuid, QStringList{"gif"},
                                                        std::nullopt))["data"]["extensions"]
                  .dump(),
              R"(["gif"])");
    EXPECT_EQ(test::awaitTask(tools.listFileTypeGroups())["data"]["groups"][0]["name"], "Pictures");
    EXPECT_EQ(test::awaitTask(tools.deleteFileTypeGroup(groupUuid, confirmed()))["message"],
              "File type group \"Pictures\" deleted.");
    EXPECT_EQ(refusalOf(tools.getFileTypeGroup(groupUuid)),
              "404 Err_GroupNotFound File type group not found.");

    // Another user's items answer with the same 404 as items that do not exist, even when the
    // delete is confirmed.
    const Rule theirTemplate = foreignItem(RuleKind::actionTemplate);
    const Rule theirGroup = foreignItem(RuleKind::fileTypeGroup);
    EXPECT_EQ(refusalOf(tools.getActionTemplate(theirTemplate.uuid)),
              "404 Err_TemplateNotFound Action template not found.");
    EXPECT_EQ(refusalOf(tools.deleteActionTemplate(theirTemplate.uuid, confirmed())),
              "404 Err_TemplateNotFound Action template not found.");
    EXPECT_EQ(refusalOf(tools.deleteFileTypeGroup(theirGroup.uuid, confirmed())),
              "404 Err_GroupNotFound File type group not found.");
    // Read by id straight from the store, past the ownership check of the tools, to see that the
    // refused delete did not set the flag.
    EXPECT_FALSE(db.store().rules().get(theirGroup.id)->isDeleted);
}

TEST_F(LibraryToolOperationsTest, CommonFoldersAreListedNewestFirst) {
    EXPECT_EQ(test::awaitTask(tools.addCommonDir("/data/a"))["message"], "Directory \"/data/a\" added.");
    // Lets the clock move on by two microseconds, so that the two folders do not share a time and
    // "newest first" has one answer.
    QThread::usleep(2);
    test::awaitTask(tools.addCommonDir("/data/b"));
    const ToolJson listed = test::awaitTask(tools.listCommonDirs());
    // The folder added last comes first. The count is part of the answer and drops to 1 after the
    // removal.
    EXPECT_EQ(listed["data"].dump(), R"({"dirs":["/data/b","/data/a"],"count":2})");
    const ToolJson removed = test::awaitTask(tools.removeCommonDir("/data/a"));
    EXPECT_EQ(removed["status"], "success");
    EXPECT_EQ(removed["data"].dump(), R"({"path":"/data/a"})");
    EXPECT_EQ(test::awaitTask(tools.listCommonDirs())["data"]["count"], 1);
}

TEST_F(LibraryToolOperationsTest, UserProtectionRulesChangeAndAnnounceTheirChanges) {
    WatchdogRuleCreateInput in;
    in.target = files.path();
    // Input spellings are translated: "folder" is answered as "dir" and "allow" as "blacklist".
    in.type = "folder";
    in.nature = "allow";
    const ToolJson created = test::awaitTask(tools.createWatchdogRule(in, {}));
    EXPECT_EQ(created["message"], ("Watchdog rule created for \"" + files.path() + "\".").toStdString());
    const ToolJson detail = created["data"];
    EXPECT_EQ(detail.dump(),
              QString(R"({"uuid":"%1","target":"%2","level":"user","type":"dir","nature":"blacklist",)"
                      R"("is_enabled":true,"description":"","uid":"%3","is_read_only":false})")
                  .arg(QString::fromStdString(detail["uuid"]), files.path(), uid)
                  .toStdString());
    const QString uuid = QString::fromStdString(detail["uuid"]);
    const Rule stored = LibraryRepository(db.store()).getWatchdogRules(uid).last();
    // The generated name keeps the word that was typed, "allow", although the nature is reported
    // as "blacklist".
    EXPECT_EQ(stored.name, "allow: " + files.path());

    // The protection check takes the new rule at its next load.
    test::awaitTask(watchdog.ensureLoaded());
    const QString inside = files.write("x.txt");
    // The rule guards its whole folder, so a file below the target is refused too.
    EXPECT_FALSE(watchdog.check(inside).allowed);
    // Changing what the rule guards, or switching it off, needs the confirm a delete needs; the
    // description alone, an unchanged target and switching it on do not.
    const QString confirmRequired = "403 CONFIRM_REQUIRED Changing a protection rule requires --confirm";
    // Target and type repeat what is stored ("folder" became "dir"), so only the description
    // differs and an empty confirmation is enough.
    WatchdogRuleUpdate unguarded;
    unguarded.uuid = uuid;
    unguarded.target = files.path();
    unguarded.type = "dir";
    unguarded.description = "kept";
    EXPECT_EQ(test::awaitTask(tools.updateWatchdogRule(unguarded, {}))["data"]["description"], "kept");
    EXPECT_EQ(test::awaitTask(tools.toggleWatchdogRule(true, uuid, {}))["data"]["is_enabled"], true);
    // Built once and sent twice: first without the confirm, to be refused, then with it, to go
    // through.
    WatchdogRuleUpdate change;
    change.uuid = uuid;
    change.target = files.file("elsewhere");
    change.type = "file";
    WatchdogRuleUpdate whitelisted;
    whitelisted.uuid = uuid;
    whitelisted.nature = "whitelist";
    EXPECT_EQ(refusalOf(tools.updateWatchdogRule(change, {})), confirmRequired);
    EXPECT_EQ(refusalOf(tools.updateWatchdogRule(whitelisted, {})), confirmRequired);
    EXPECT_EQ(refusalOf(tools.toggleWatchdogRule(false, uuid, {})), confirmRequired);
    // Loading again after the three refusals shows that none of them weakened the stored rule.
    test::awaitTask(watchdog.ensureLoaded());
    EXPECT_FALSE(watchdog.check(inside).allowed);
    EXPECT_EQ(test::awaitTask(tools.updateWatchdogRule(change, confirmed()))["data"]["type"], "file");
    test::awaitTask(watchdog.ensureLoaded());
    // The rule now guards only the path "elsewhere", so the file in the old folder is free again.
    EXPECT_TRUE(watchdog.check(inside).allowed);

    const ToolJson toggled = test::awaitTask(tools.toggleWatchdogRule(false, uuid, confirmed()));
    EXPECT_EQ(toggled["message"],
              ("Watchdog rule \"" + files.file("elsewhere") + "\" disabled.").toStdString());
    EXPECT_EQ(refusalOf(tools.deleteWatchdogRule(uuid, {})),
              "403 DELETE_CONFIRM_REQUIRED Delete requires --confirm");
    const ToolJson deleted = test::awaitTask(tools.deleteWatchdogRule(uuid, confirmed()));
    EXPECT_EQ(deleted["data"].dump(),
              QString(R"({"uuid":"%1","target":"%2"})").arg(uuid, files.file("elsewhere")).toStdString());
    // Six successful calls give six events in call order. The four refused calls leave none, while
    // switching on a rule that was already on still counts as a toggle.
    EXPECT_EQ(eventNames(), (QStringList{"watchdog.rules.created", "watchdog.rules.updated",
                                         "watchdog.rules.toggled", "watchdog.rules.updated",
                                         "watchdog.rules.toggled", "watchdog.rules.deleted"}));
    EXPECT_EQ(published[0].message, "Watchdog rule created: " + files.path());
    // Index 4 is the confirmed switch-off; index 2 is the earlier toggle that needed no confirm.
    EXPECT_EQ(published[4].message, toggled["message"].get<std::string>().c_str());
    EXPECT_EQ(refusalOf(tools.getWatchdogRule(uuid)),
              "404 Err_WatchdogRuleNotFound Watchdog rule not found.");
}

TEST_F(LibraryToolOperationsTest, SystemProtectionRulesAreReadOnlyAndOthersUserRulesUnknown) {
    // Stored directly with the system level and without an owner.
    Rule system;
    system.kind = RuleKind::watchdog;
    system.uuid = "system-" + uid;
    system.target = "/srv/keep";
    system.watchdogLevel = WatchdogLevel::system;
    db.store().write([&] { db.store().rules().put(system); });
    const Rule foreign = foreignItem(RuleKind::watchdog);

    EXPECT_TRUE(test::awaitTask(tools.getWatchdogRule(system.uuid))["data"]["is_read_only"]);
    WatchdogRuleUpdate change;
    change.uuid = system.uuid;
    change.target = "/elsewhere";
    // The confirm is given in each of these calls, so the refusals come from the level of the rule
    // alone.
    EXPECT_EQ(refusalOf(tools.updateWatchdogRule(change, confirmed())),
              "403 Err_WatchdogRuleReadOnly Only user-level watchdog rules can be modified.");
    EXPECT_EQ(refusalOf(tools.toggleWatchdogRule(false, system.uuid, confirmed())),
              "403 Err_WatchdogRuleReadOnly Only user-level watchdog rules can be toggled.");
    EXPECT_EQ(refusalOf(tools.deleteWatchdogRule(system.uuid, confirmed())),
              "403 Err_WatchdogRuleReadOnly Only user-level watchdog rules can be deleted.");
    // A foreign user's rule is answered as not found, whereas a system rule is visible but
    // read-only.
    EXPECT_EQ(refusalOf(tools.toggleWatchdogRule(false, foreign.uuid, confirmed())),
              "404 Err_WatchdogRuleNotFound Watchdog rule not found.");
    // Fetched afresh from the store, to see that target, switch and deletion flag all survived the
    // three refused calls.
    const Rule kept = *db.store().rules().get(system.id);
    EXPECT_EQ(kept.target, "/srv/keep");
    EXPECT_TRUE(kept.isEnabled);
    EXPECT_FALSE(kept.isDeleted);
    EXPECT_TRUE(published.empty());
}
