#pragma once

#include "data/models/rule.h"
#include "data/models/task_audit.h"
#include "services/conditions/file_handle.h"
#include "services/engine/rule_engine.h"
#include "services/tools/tool_service.h"

#include <QString>

#include <optional>

namespace quillmarsh {

struct ToolService::_PlannedRun {
    FileHandle file;
    QString workspaceId;
    QString requestId;
    Rule rule;
    _RulePreview preview;
    // The preview's steps, written once for the audit and the answer.
    JsonText writtenSteps;
    // Stored before the run's first step.
    TaskAudit audit;
    ExecuteRuleOptions options;
};

struct ToolService::_PreparedRun {
    std::optional<ToolJson> answer;
    std::optional<McpToolException> refusal;
    std::optional<_PlannedRun> run;
};

} // namespace quillmarsh
