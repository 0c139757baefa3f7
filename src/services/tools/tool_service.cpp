/*
 * Builds the tool service over one store and supplies what its operations share: fresh ids, UTC
 * timestamps, the answer envelope, event publishing and the refusal of an unconfirmed delete. An
 * operation that announces a change draws one request id and hands it to both the event and the
 * envelope, so a listener can match the two. The envelope comes last, as its timestamp is taken
 * while it is built.
 */
#include "services/tools/tool_service.h"

#include "data/services/database_service.h"
#include "services/actions/action_executor.h"
#include "services/automation/monitor_service.h"
#include "services/engine/rule_engine.h"
#include "services/recent_paths_service.h"
#include "services/automation/scheduler_service.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/event_hub.h"
#include "services/tools/execution_task_service.h"
#include "services/tools/safety_policy_engine.h"
#include "services/protection/watchdog_service.h"

#include <QUuid>

namespace quillmarsh {

// The parts hold references, so the services must outlive this object; copying the parts copies no
// service.
ToolService::ToolService(ToolServiceParts parts)
    : parts_(parts), rules_(parts.database.store()), liveRules_(parts.database.store(), &RuleListMemo::live),
      logs_(parts.database.store()),
      library_(parts.database.store()) {}

ToolService &ToolService::_instance() {
    // Built on the first call; concurrent first callers wait for that one construction, and later
    // calls get the same object.
    static ToolService service(
        ToolServiceParts{DatabaseService::instance(), WatchdogService::instance(), MonitorService::instance(),
                         SchedulerService::instance(), RecentPathsService::instance(), EventHub::instance(),
                         SafetyPolicyEngine::instance(), ExecutionTaskService::instance(), ActionExecutor::instance(),
                         RuleEngine::instance()});
    return service;
}

QString ToolService::_nowIso() {
    return DateTime::now().toUtc().toIso8601String();
}

QString ToolService::_newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

ToolJson ToolService::_envelope(const QString &requestId, const QString &toolId, const QString &status,
                                const std::optional<QString> &message, ToolJson data) {
    ToolJson envelope = ToolJson::object();
    envelope["request_id"] = requestId.toStdString();
    envelope["tool_id"] = toolId.toStdString();
    envelope["status"] = status.toStdString();
    // Without a message the key is left out rather than written as null, so a reader must test for
    // it.
    if (message) {
        envelope["message"] = message->toStdString();
    }
    envelope["data"] = std::move(data);
    envelope["timestamp"] = _nowIso().toStdString();
    return envelope;
}

void ToolService::_publish(const QString &toolId, const QString &eventName, const QString &message,
                           const QString &requestId) {
    parts_.events.publish(McpEvent(toolId, eventName, _newUuid(), message, requestId));
}

void ToolService::_requireDeleteConfirm(const ToolGrants &grants) {
    if (!grants.confirm) {
        throw McpToolException(403, QStringLiteral("DELETE_CONFIRM_REQUIRED"),
                               QStringLiteral("Delete requires --confirm"));
    }
}

} // namespace quillmarsh
