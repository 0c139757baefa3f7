#pragma once

#include "services/actions/action_params.h"
#include "services/actions/step_handler_group.h"

#include <memory>
#include <utility>
#include <vector>

namespace quillmarsh::test {

// A protection check that lets every path through, for tests of the steps themselves.
inline QCoro::Task<bool> allowEverything(QString) {
    co_return true;
}

// The one way tests build a step request: the action's params decoded as the executor does.
inline StepRequest stepRequest(const QString &path, const ActionItem &action, const Rule &rule, LogCallback log,
                               ExecutionContext context) {
    return StepRequest{path, action, decodeActionParams(action), rule, std::move(log), std::move(context)};
}

// A step request for one action on one path, collecting the records the step hands over.
struct StepFixture {
    std::shared_ptr<std::vector<OperationLog>> records = std::make_shared<std::vector<OperationLog>>();

    StepRequest request(const QString &path, ActionType type, const QString &params,
                        McpExecutionConfirmations granted = McpExecutionConfirmations::all(),
                        std::optional<QString> destination = std::nullopt) const {
        ActionItem action;
        action.type = type;
        action.params = params;
        action.destination = std::move(destination);
        Rule rule;
        rule.name = QStringLiteral("rule");
        rule.uuid = QStringLiteral("rule-uuid");
        auto sink = records;
        return stepRequest(path, action, rule, [sink](const OperationLog &record) { sink->push_back(record); },
                           ExecutionContext::normal(granted, std::nullopt));
    }
};

} // namespace quillmarsh::test
