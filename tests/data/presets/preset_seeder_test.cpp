#include "data/presets/preset_seeder.h"

#include "data/services/store/store.h"
#include "platform/documents_folder.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace quillmarsh {
namespace {

using preset_catalog::PresetFolders;
using test::TempFolder;

class PresetSeederTest : public ::testing::Test {
protected:
    PresetSeeder seeder(const QString &locale = QStringLiteral("zh_CN")) {
        return PresetSeeder(store, [locale] { return locale; }, [this] { return folders; });
    }

    void seedAll(PresetSeeder seeder, const QString &uid) {
        test::awaitTask(seeder.seedWatchdogRulesForUser());
        test::awaitTask(seeder.seedPresetRulesForUser(uid));
        test::awaitTask(seeder.seedConditionTemplatesForUser(uid));
        test::awaitTask(seeder.seedActionTemplatesForUser(uid));
    }

    QList<Rule> all() { return store.rules().select(SqlFilter().orderBy("\"id\"")); }

    QList<Rule> ofKind(RuleKind kind) {
        return store.rules().select(SqlFilter().equals("kind", int64_t(ordinalOf(kind))).orderBy("\"id\""));
    }

    Rule byUuid(const QString &uuid) { return *store.rules().first(SqlFilter().equals("uuid", uuid)); }

    void put(Rule rule) {
        store.write([&] { store.rules().put(rule); });
    }

    TempFolder tmp;
    Store store{tmp.file(QStringLiteral("db.sqlite"))};
    PresetFolders folders{QStringLiteral("/home/ann/Desktop"), QStringLiteral("/home/ann/Downloads"), std::nullopt};
};

TEST_F(PresetSeederTest, FirstSignInStoresEveryPresetAndASecondWritesNothing) {
    seedAll(seeder(), QStringLiteral("1024"));

    const QList<Rule> watchdogs = ofKind(RuleKind::watchdog);
    ASSERT_EQ(watchdogs.size(), 34);
    for (const Rule &rule : watchdogs) {
        EXPECT_FALSE(rule.uid.has_value()) << rule.uuid.toStdString();
        EXPECT_EQ(rule.watchdogLevel, WatchdogLevel::system);
        EXPECT_EQ(rule.watchdogNature, WatchdogNature::blacklist);
        EXPECT_TRUE(rule.isEnabled);
        EXPECT_EQ(rule.createdAt, rule.updatedAt);
    }
    EXPECT_EQ(byUuid(QStringLiteral("watchdog-system-protection")).target, QStringLiteral("C:\\Windows"));
    EXPECT_EQ(byUuid(QStringLiteral("watchdog-tmp-files")).watchdogType, WatchdogType::file);
    const Rule usr = byUuid(QStringLiteral("watchdog-linux-usr"));
    EXPECT_EQ(usr.target, QStringLiteral("/usr"));
    EXPECT_EQ(usr.watchdogType, WatchdogType::dir);

    const QList<Rule> presets = ofKind(RuleKind::autoSort);
    ASSERT_EQ(presets.size(), 5);
    for (const Rule &rule : presets) {
        EXPECT_FALSE(rule.isEnabled);
        EXPECT_EQ(rule.uid, QStringLiteral("1024"));
        EXPECT_EQ(rule.triggers, (QList{RuleTriggerType::onCreated, RuleTriggerType::onModified}));
        ASSERT_EQ(rule.actions.size(), 1);
        EXPECT_EQ(rule.actions[0].destination, QString());
        EXPECT_EQ(rule.actions[0].conflictStrategy, ConflictResolution::rename);
    }
    EXPECT_EQ(ofKind(RuleKind::conditionTemplate).size(), 11);
    EXPECT_EQ(ofKind(RuleKind::actionTemplate).size(), 7);

    const QList<Rule> before = all();
    seedAll(seeder(), QStringLiteral("1024"));
    EXPECT_EQ(all(), before);

    // A second user adds only their own presets.
    seedAll(seeder(), QStringLiteral("7"));
    EXPECT_EQ(all().size(), before.size() + 5 + 11 + 7);
}

TEST_F(PresetSeederTest, RecordsCarryTheExactTextsAndJson) {
    folders.chatFiles = QStringLiteral("/home/ann/Documents/Tencent Files");
    seedAll(seeder(), QStringLiteral("1024"));

    const Rule desktop = byUuid(QStringLiteral("preset-desktop-docs_1024"));
    EXPECT_EQ(desktop.priority, 0);
    EXPECT_EQ(desktop.sourceDirs, QStringList{QStringLiteral("/home/ann/Desktop")});
    EXPECT_EQ(desktop.sourceDirsMeta, QStringLiteral(R"([{"path":"/home/ann/Desktop","includeSubfolders":false}])"));
    ASSERT_EQ(desktop.conditions.size(), 1);
    EXPECT_EQ(desktop.conditions[0].type, ConditionType::extensionFilter);
    EXPECT_EQ(desktop.conditions[0].value, QStringLiteral("pdf,doc,docx,xls,xlsx,ppt,pptx,wps,et,dps"));
    EXPECT_EQ(desktop.conditions[0].label, QStringLiteral("办公文档"));

    const Rule images = byUuid(QStringLiteral("preset-images-by-date_1024"));
    EXPECT_TRUE(images.sourceDirs.isEmpty());
    EXPECT_FALSE(images.sourceDirsMeta.has_value());
    EXPECT_EQ(images.actions[0].params, QStringLiteral(R"({"subPath":"{Year}/{Month}"})"));

    const Rule im = byUuid(QStringLiteral("preset-im-backup_1024"));
    EXPECT_EQ(im.sourceDirsMeta,
              QStringLiteral(R"([{"path":"/home/ann/Documents/Tencent Files","includeSubfolders":true}])"));
    EXPECT_EQ(im.actions[0].type, ActionType::copyFile);

    // The time templates select what their names say.
    const struct {
        const char *uuid;
        const char *json;
    } trees[] = {
        {"template-cond-images_1024",
         R"([{"type":"ext","label":"扩展名","op":"contains","value":"jpg,jpeg,png,gif,webp,bmp,ico,svg,tiff,heic","isGroup":false,"exclude":false}])"},
        {"template-cond-small-files_1024",
         R"([{"type":"size","label":"文件大小","op":"lessThan","value":"100KB","unit":"KB","isGroup":false,"exclude":false}])"},
        {"template-cond-recent_1024",
         R"([{"type":"mtime","label":"修改时间","op":"after","value":"7","unit":"days","isGroup":false,"exclude":false}])"},
        {"template-cond-old_1024",
         R"([{"type":"mtime","label":"修改时间","op":"before","value":"90","unit":"days","isGroup":false,"exclude":false}])"},
    };
    for (const auto &tree : trees) {
        EXPECT_EQ(byUuid(QString::fromUtf8(tree.uuid)).conditionsJson, QString::fromUtf8(tree.json)) << tree.uuid;
    }

    const Rule moveDate = byUuid(QStringLiteral("template-act-move-date_1024"));
    ASSERT_EQ(moveDate.actions.size(), 2);
    EXPECT_EQ(moveDate.actions[0].type, ActionType::createDir);
    EXPECT_EQ(moveDate.actions[1].destination, QStringLiteral("{Year}/{Month}"));
    const Rule rename = byUuid(QStringLiteral("template-act-rename_1024"));
    EXPECT_EQ(rename.actions[0].renameTemplate, QStringLiteral("{Date}_{FileName}"));
    EXPECT_FALSE(rename.actions[0].destination.has_value());
}

struct LocaleCase {
    const char *locale;
    const char *presetName;
    const char *templateName;
    const char *watchdogDescription;
};

class PresetLocaleTest : public PresetSeederTest, public ::testing::WithParamInterface<LocaleCase> {};

TEST_P(PresetLocaleTest, TextsFollowTheSystemLocale) {
    const LocaleCase &c = GetParam();
    seedAll(seeder(QString::fromLatin1(c.locale)), QStringLiteral("1"));
    EXPECT_EQ(byUuid(QStringLiteral("preset-desktop-docs_1")).name, QString::fromUtf8(c.presetName));
    EXPECT_EQ(byUuid(QStringLiteral("template-act-compress_1")).name, QString::fromUtf8(c.templateName));
    EXPECT_EQ(byUuid(QStringLiteral("watchdog-linux-etc")).description, QString::fromUtf8(c.watchdogDescription));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, PresetLocaleTest,
    ::testing::Values(LocaleCase{"zh_CN", "桌面文档归档", "压缩归档", "系统目录保护 - 禁止操作 /etc 目录"},
                      LocaleCase{"zh-TW", "桌面文档归档", "压缩归档", "系统目录保护 - 禁止操作 /etc 目录"},
                      LocaleCase{"en_US", "Desktop Docs Archive", "Compress & Archive",
                                 "System dir protection - Block /etc directory"},
                      LocaleCase{"C", "Desktop Docs Archive", "Compress & Archive",
                                 "System dir protection - Block /etc directory"}));

TEST_F(PresetSeederTest, DeletedPresetStaysDeletedAndAMissingOneIsCreatedAgain) {
    seedAll(seeder(), QStringLiteral("1"));
    Rule deleted = byUuid(QStringLiteral("preset-design-source_1"));
    deleted.isDeleted = true;
    put(deleted);
    Rule edited = byUuid(QStringLiteral("preset-desktop-docs_1"));
    edited.isEnabled = true;
    put(edited);
    store.rules().removeWhere(SqlFilter().equals("uuid", QStringLiteral("preset-im-backup_1")));

    test::awaitTask(seeder().seedPresetRulesForUser(QStringLiteral("1")));

    EXPECT_TRUE(byUuid(QStringLiteral("preset-design-source_1")).isDeleted);
    EXPECT_TRUE(byUuid(QStringLiteral("preset-desktop-docs_1")).isEnabled);
    EXPECT_FALSE(byUuid(QStringLiteral("preset-im-backup_1")).isDeleted);
    EXPECT_EQ(ofKind(RuleKind::autoSort).size(), 5);
}

TEST_F(PresetSeederTest, TemplatesAreRewrittenWholeOnlyWhenOneIsMissing) {
    seedAll(seeder(), QStringLiteral("1"));
    Rule edited = byUuid(QStringLiteral("template-cond-docs_1"));
    edited.name = QStringLiteral("Mine");
    put(edited);
    Rule deleted = byUuid(QStringLiteral("template-cond-videos_1"));
    deleted.isDeleted = true;
    put(deleted);

    // All eleven stored, some edited or deleted: nothing changes.
    test::awaitTask(seeder().seedConditionTemplatesForUser(QStringLiteral("1")));
    EXPECT_EQ(byUuid(QStringLiteral("template-cond-docs_1")).name, QStringLiteral("Mine"));
    EXPECT_TRUE(byUuid(QStringLiteral("template-cond-videos_1")).isDeleted);

    // One missing: all eleven come back as seeded.
    store.rules().removeWhere(SqlFilter().equals("uuid", QStringLiteral("template-cond-old_1")));
    test::awaitTask(seeder().seedConditionTemplatesForUser(QStringLiteral("1")));
    EXPECT_EQ(byUuid(QStringLiteral("template-cond-docs_1")).name, QStringLiteral("办公文档"));
    EXPECT_FALSE(byUuid(QStringLiteral("template-cond-videos_1")).isDeleted);
    EXPECT_EQ(ofKind(RuleKind::conditionTemplate).size(), 11);
}

TEST_F(PresetSeederTest, BuiltInRuleHeldAsAUserRuleIsRestoredToTheBuiltInOne) {
    test::awaitTask(seeder().seedWatchdogRulesForUser());
    Rule taken = byUuid(QStringLiteral("watchdog-system-protection"));
    taken.watchdogLevel = WatchdogLevel::user;
    taken.uid = QStringLiteral("42");
    taken.target = QStringLiteral("/home/ann");
    taken.watchdogNature = WatchdogNature::whitelist;
    taken.watchdogType = WatchdogType::file;
    taken.isEnabled = false;
    put(taken);
    Rule deleted = byUuid(QStringLiteral("watchdog-linux-usr"));
    deleted.isDeleted = true;
    put(deleted);

    test::awaitTask(seeder(QStringLiteral("en_US")).seedWatchdogRulesForUser());

    const Rule repaired = byUuid(QStringLiteral("watchdog-system-protection"));
    EXPECT_EQ(repaired.watchdogLevel, WatchdogLevel::system);
    EXPECT_FALSE(repaired.uid.has_value());
    EXPECT_EQ(repaired.target, QStringLiteral("C:\\Windows"));
    EXPECT_EQ(repaired.watchdogNature, WatchdogNature::blacklist);
    EXPECT_EQ(repaired.watchdogType, WatchdogType::dir);
    EXPECT_FALSE(repaired.isEnabled);
    EXPECT_EQ(repaired.description, taken.description);
    EXPECT_TRUE(byUuid(QStringLiteral("watchdog-linux-usr")).isDeleted);
    EXPECT_EQ(ofKind(RuleKind::watchdog).size(), 34);
}

class ChatFolderTest : public ::testing::Test {
protected:
    TempFolder documents;
};

TEST_F(ChatFolderTest, FirstExistingCandidateIsTheChatFolder) {
    EXPECT_EQ(detectChatFileFolder(documents.path()), std::nullopt);

    const QString tencent = documents.mkdir(QStringLiteral("Tencent Files"));
    EXPECT_EQ(detectChatFileFolder(documents.path()), tencent);

    const QString wechat = documents.mkdir(QStringLiteral("WeChat Files"));
    EXPECT_EQ(detectChatFileFolder(documents.path()), wechat);
}

TEST_F(ChatFolderTest, AFailingExistenceTestCountsAsNoFolder) {
    // A link to itself: every lookup below it fails with "too many levels of links".
    const QString loop = documents.file(QStringLiteral("Documents"));
    ASSERT_TRUE(QFile::link(loop, loop));
    EXPECT_EQ(detectChatFileFolder(loop), std::nullopt);
}

TEST_F(ChatFolderTest, SeedingWithTheDefaultFoldersFindsTheChatFolderUnderDocuments) {
    TempFolder tmp;
    Store store(tmp.file(QStringLiteral("db.sqlite")));
    const QString chat = QDir(platform::documentsFolder()).filePath(QStringLiteral("Tencent Files"));
    ASSERT_TRUE(QDir().mkpath(chat));
    PresetSeeder seeder(store, [] { return QStringLiteral("en_US"); });
    test::awaitTask(seeder.seedPresetRulesForUser(QStringLiteral("5")));
    QDir(chat).removeRecursively();

    const auto im = store.rules().first(SqlFilter().equals("uuid", QStringLiteral("preset-im-backup_5")));
    ASSERT_TRUE(im.has_value());
    EXPECT_EQ(im->sourceDirs, QStringList{chat});
}

} // namespace
} // namespace quillmarsh
