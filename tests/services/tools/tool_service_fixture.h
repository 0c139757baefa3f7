#pragma once

#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/automation/monitor_service.h"
#include "services/recent_paths_service.h"
#include "services/automation/scheduler_service.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/event_hub.h"
#include "services/tools/execution_task_service.h"
#include "services/tools/safety_policy_engine.h"
#include "services/tools/tool_service.h"
#include "services/protection/watchdog_service.h"
#include "support/await_task.h"
#include "support/process_services.h"
#include "support/signed_in_user.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillmarsh::test {

inline QString currentTestName() {
    return QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

inline QCoro::Task<FullScanResult> noScan(Rule, std::optional<QString>) {
    co_return FullScanResult{};
}

inline QCoro::Task<void> ignoreFileEvent(QString, RuleTriggerType, std::optional<QString>) {
    co_return;
}

// A tool service over the real store, a real folder monitor and scheduler (whose runs do
// nothing), the shared protection check and executor, and its own event hub and policy engine.
// Each test signs in a user of its own name, so tests of one process never see each other's
// records; the events the hub carried are kept in `published`.
class ToolServiceFixture : public ::testing::Test {
protected:
    ToolServiceFixture() {
        events.subscribe([this](const McpEvent &event) { published.push_back(event); });
    }

    // The error an operation raised, as "status code message"; empty when it raised none.
    template <typename Answer> static QString refusalOf(QCoro::Task<Answer> task) {
        try {
            awaitTask(std::move(task));
        } catch (const McpToolException &error) {
            return QString::number(error.statusCode()) + u' ' + error.code() + u' ' + error.message();
        }
        return QString();
    }

    static ToolGrants confirmed() {
        ToolGrants grants;
        grants.confirm = true;
        return grants;
    }

    QStringList eventNames() const {
        QStringList names;
        for (const McpEvent &event : published) {
            names << event.event;
        }
        return names;
    }

    DatabaseService &db = processServices().database();
    SignedInUser user{currentTestName()};
    QString uid = currentTestName();
    TempFolder files;
    WatchdogService &watchdog = processServices().watchdog();
    MonitorService monitor{db.store(), watchdog, ignoreFileEvent};
    SchedulerService scheduler{db.store(), noScan};
    RecentPathsService recentPaths{db};
    EventHub events;
    SafetyPolicyEngine policy;
    ExecutionTaskService tasks{db.store(), processServices().actionExecutor(), processServices().ruleEngine()};
    ToolService tools{ToolServiceParts{db, watchdog, monitor, scheduler, recentPaths, events, policy, tasks,
                                       processServices().actionExecutor(), processServices().ruleEngine()}};
    std::vector<McpEvent> published;
};

} // namespace quillmarsh::test
