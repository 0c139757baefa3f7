/*
 * Prepares a signed-in user, their rules and an idle storage service for each test, and stops the
 * automation afterwards. The service and the engines are process-wide singletons, so a test that
 * leaves them running would affect the next one; the two view models are made afresh each time.
 */
#pragma once

#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "platform/shell_folders.h"
#include "presentation/temp_storage/temp_storage_service.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/automation/monitor_service.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "support/host_process.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

#include <QDir>

#include <memory>

namespace quillmarsh::test {

// A user signed in through the stand-in, the rule view model following them, and the
// temporary storage service idle with its default configuration.
class TempStorageFixture : public LocalCloudFixture {
protected:
    void SetUp() override {
        processServices();
        LocalCloudFixture::SetUp();
        QDir().mkpath(platform::desktopFolder());
        QDir().mkpath(platform::downloadsFolder());
        awaitTask(service().init());
        user = std::make_unique<UserViewModel>();
        // A new view model first finishes its own loading; signing in before that could mix with
        // it.
        EXPECT_TRUE(waitUntil([&] { return !user->isLoading(); }));
        EXPECT_TRUE(awaitTask(user->loginWithWechatCode(signInCode(QStringLiteral("temp")))));
        rules = std::make_unique<RuleViewModel>();
        // Bound before the first load, so the rules are loaded for the user just signed in.
        rules->bindUserViewModel(user.get());
        awaitTask(rules->loadRules());
        // The service outlives the test, so its configuration is written back to the same values
        // each time.
        awaitTask(service().saveConfig({}, true, true, false, QString()));
    }

    void TearDown() override {
        // Needs both view models, so it comes before either is released.
        if (service().isActive()) {
            awaitTask(service().toggleStorage(rules.get(), user.get()));
        }
        rules.reset();
        RuleEngine::instance().deactivate();
        MonitorService::instance().dispose();
        RetryQueueManager::instance().stopScanner();
        SchedulerService::instance().cancelAll();
        UserContext::instance().reset();
    }

    static TempStorageService &service() { return TempStorageService::instance(); }

    // Reads the database and not the view model, so a test sees what was really saved for the
    // current user; nullopt when no rule has that uuid.
    std::optional<Rule> storedRule(const QString &uuid) {
        for (const Rule &rule :
             RuleRepository(DatabaseService::instance().store()).getAllRules(UserContext::instance().uid())) {
            if (rule.uuid == uuid) {
                return rule;
            }
        }
        return std::nullopt;
    }

    // Declared before rules, which holds a plain pointer to it: members are destroyed in reverse,
    // so the user outlives the rules.
    std::unique_ptr<UserViewModel> user;
    std::unique_ptr<RuleViewModel> rules;
};

} // namespace quillmarsh::test
