#pragma once

#include "core/app_logger.h"
#include "core/user_context.h"
#include "platform/secure_store.h"
#include "presentation/view_models/user_view_model.h"
#include "services/automation/monitor_service.h"
#include "services/automation/retry_queue_manager.h"
#include "services/automation/scheduler_service.h"
#include "services/engine/rule_engine.h"
#include "support/await_task.h"

namespace quillmarsh::test {

// No cached user in the keyring: a new user view model starts from the stored token alone.
inline void forgetCachedUser() {
    awaitTask(platform::SecureStore::remove(QString::fromLatin1(UserViewModel::kCachedUserIdKey)));
    awaitTask(platform::SecureStore::remove(QString::fromLatin1(UserViewModel::kCachedEmailKey)));
}

// Stops what a sign-in started (automation, schedules, the current user) for the next test.
inline void stopUserServices() {
    RuleEngine::instance().deactivate();
    MonitorService::instance().dispose();
    RetryQueueManager::instance().stopScanner();
    SchedulerService::instance().cancelAll();
    UserContext::instance().reset();
    AppLogger::clearUid();
}

} // namespace quillmarsh::test
