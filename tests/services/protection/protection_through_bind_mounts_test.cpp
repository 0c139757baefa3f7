// Protection holds for a protected folder reached under a second name through a bind mount, and
// for a folder inside it reached that way: each of the nine operations through such a name is
// refused and leaves the folder as it was. The binds are made in a child process of this test
// program that has a user and mount namespace of its own.
#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "platform/zip_writer.h"
#include "services/actions/action_executor.h"
#include "services/actions/file_step_fixture.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "support/private_mounts.h"
#include "support/process_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using test::awaitTask;

const QString kUser = QStringLiteral("u1");
const char *const kChildVariable = "QUILLMARSH_BIND_MOUNT_CHILD";

class ProtectionThroughBindMountsTest : public test::FileStepFixture {
protected:
    ProtectionThroughBindMountsTest() {
        UserContext::instance().setCurrentUid(kUser);
        Rule rule;
        rule.uuid = QStringLiteral("protect-vault");
        rule.kind = RuleKind::watchdog;
        rule.uid = kUser;
        rule.target = vault;
        rule.watchdogType = WatchdogType::dir;
        LibraryRepository(test::processServices().database().store()).saveWatchdogRule(rule);
        WatchdogService::instance().invalidateCache();
        installBuiltInStepHandlers(executor);
    }

    // Every entry inside the protected folder with its permissions, to prove nothing there changed.
    QStringList vaultContent() const {
        QStringList found;
        for (QDirIterator it(vault, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString entry = it.next();
            found << entry + u' ' + QString::number(QFileInfo(entry).permissions().toInt(), 8);
        }
        found.sort();
        return found;
    }

    static Rule ruleOf(const ActionItem &action) {
        Rule rule;
        rule.uuid = QStringLiteral("one-step");
        rule.name = QStringLiteral("one-step");
        rule.uid = kUser;
        rule.actions = {action};
        return rule;
    }

    QString vault = dir.mkdir(QStringLiteral("vault"));
    RuleEngine engine{test::processServices().database().store(), executor, WatchdogService::instance()};
};

TEST_F(ProtectionThroughBindMountsTest, NineOperationsThroughABindAreRefused) {
    // Started by the test below in its namespace; in a normal run there is nothing to bind.
    if (qEnvironmentVariable(kChildVariable).isEmpty()) {
        return;
    }
    dir.write(QStringLiteral("vault/inside.pdf"), "secret");
    dir.write(QStringLiteral("vault/sub/inside.pdf"), "secret too");
    const QString free = dir.write(QStringLiteral("free/a.pdf"), "a");
    const QString archive = dir.file(QStringLiteral("free/pack.zip"));
    {
        platform::ZipWriter writer(archive);
        writer.addFile(free, QStringLiteral("a.pdf"));
        writer.close();
    }
    const QString out = dir.mkdir(QStringLiteral("out"));
    const QString wholeBind = dir.mkdir(QStringLiteral("bind-of-vault"));
    const QString subBind = dir.mkdir(QStringLiteral("bind-of-sub"));
    // The rules are loaded before the binds are made: the binds must still be seen.
    awaitTask(WatchdogService::instance().ensureLoaded());
    test::bindMount(vault, wholeBind);
    test::bindMount(vault + QStringLiteral("/sub"), subBind);
    const QStringList before = vaultContent();

    const auto step = [](ActionType type, std::optional<QString> destination, const char *params) {
        return action(type, std::move(destination), QString::fromUtf8(params));
    };
    for (const QString &bind : {wholeBind, subBind}) {
        const QString inside = bind + QStringLiteral("/inside.pdf");
        const struct {
            const char *name;
            QString file;
            ActionItem action;
        } operations[] = {
            {"move in", free, step(ActionType::moveFile, bind, "{}")},
            {"move out", inside, step(ActionType::moveFile, out, "{}")},
            {"copy", free, step(ActionType::copyFile, bind, "{}")},
            {"unzip", archive, step(ActionType::unzip, bind, R"({"targetMode":"custom"})")},
            {"delete", inside, step(ActionType::deleteFile, std::nullopt, R"({"mode":"permanent"})")},
            {"rename", inside,
             [] {
                 ActionItem rename = action(ActionType::renameFile);
                 rename.renameTemplate = QStringLiteral("renamed");
                 return rename;
             }()},
            {"compress", inside, step(ActionType::compress, std::nullopt, "{}")},
            {"read-only", inside,
             step(ActionType::modifyFileAttributes, std::nullopt, R"({"readOnly":"add"})")},
            {"hidden", inside, step(ActionType::modifyFileAttributes, std::nullopt, R"({"hidden":"add"})")},
        };
        for (const auto &operation : operations) {
            SCOPED_TRACE(testing::Message() << operation.name << " through " << bind.toStdString());
            const ProcessResult result =
                awaitTask(engine.executeRule(operation.file, ruleOf(operation.action)));
            EXPECT_FALSE(result.success);
            QCoreApplication::processEvents();
            EXPECT_EQ(vaultContent(), before);
            EXPECT_TRUE(QFile::exists(free));
            EXPECT_TRUE(QDir(out).isEmpty());
        }
    }
}

TEST(ProtectionThroughBindMounts, HoldsInAPrivateMountNamespace) {
    test::expectPassesWithPrivateMounts(QStringLiteral("ProtectionThroughBindMountsTest.*"), kChildVariable);
}

} // namespace
} // namespace quillmarsh
